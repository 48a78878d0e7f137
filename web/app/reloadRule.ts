/** Where the time of the last reload for a broken module is kept, for this tab only. */
export const RELOAD_KEY = 'quillborne:reloaded-for-release';

/** At most one reload per this many milliseconds, so a module that stays broken cannot loop. */
export const RELOAD_INTERVAL_MS = 60_000;

export interface ReloadRuleEnv {
  /** Returns the tab's storage; may throw when the engine refuses access. */
  storage(): Pick<Storage, 'getItem' | 'setItem'>;
  now(): number;
  reload(): void;
}

/**
 * Decides what to do with a failed load of a lazily loaded module. After a release the old chunks
 * vanish from the server, so the usual cure is one reload onto the new files. Returns true when the
 * failure was taken over (the caller suppresses it and the page reloads); false leaves it to surface:
 * within a minute of the previous such reload, or when storage cannot be used to remember it.
 */
export function reloadForFailedModule(env: ReloadRuleEnv): boolean {
  try {
    const storage = env.storage();
    const last = Number(storage.getItem(RELOAD_KEY) ?? 0);
    const now = env.now();
    if (now - (Number.isFinite(last) ? last : 0) < RELOAD_INTERVAL_MS) return false;
    storage.setItem(RELOAD_KEY, String(now));
  } catch {
    return false;
  }
  env.reload();
  return true;
}

/** The bundler's event for a dynamic import whose module (or one of its parts) failed to load. */
export const MODULE_LOAD_FAILURE_EVENT = 'vite:preloadError';

/**
 * Listens for failed module loads for the page's lifetime. The reload waits for pending library
 * writes: a failure right after a change (opening a new book loads the editor at once) would
 * otherwise reload inside the 600 ms save window and lose that change, since a write started while
 * the page unloads is not sure to finish.
 */
export function installReloadRule(flushSaves: () => Promise<unknown>, target: Window = window): void {
  target.addEventListener(MODULE_LOAD_FAILURE_EVENT, (event) => {
    const taken = reloadForFailedModule({
      storage: () => target.sessionStorage,
      now: () => Date.now(),
      reload: () => {
        void flushSaves()
          .catch(() => undefined)
          .then(() => target.location.reload());
      },
    });
    if (taken) event.preventDefault();
  });
}
