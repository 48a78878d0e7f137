// Keeps a copy of the open owner's library in the web engine's database: one
// value per owner, written at most once per 600 ms burst and one write at a
// time, flushed when the page goes away, and swapped on an owner switch.
import type { StoreApi } from 'zustand';
import { isUiLanguage, langFromQuery } from '../i18n';
import type { ThemeId } from './model';
import { database, libraryKey } from './database';
import {
  defaultLibrary,
  todayKey,
  toSnapshot,
  type AccountUser,
  type LibrarySnapshot,
  type Settings,
} from './model';
import { makeDebouncer, makeSaveQueue } from './saveQueue';
import type { LibraryStore } from './libraryStore';

export const SAVE_DELAY = 600;

const legacyThemes: Record<string, ThemeId> = { green: 'light', night: 'dark' };

/**
 * A write held back because the stored library under its key was never read:
 * writing over it would replace the writer's whole library with the one that
 * happened to be in memory.
 */
export class LibraryHeldBack extends Error {
  constructor(key: string) {
    super('the library under ' + key + ' was not read; not writing over it');
    this.name = 'LibraryHeldBack';
  }
}

export interface Persistence {
  requestSave(): void;
  saveLibrary(): void;
  flushSaves(): Promise<void>;
  init(): Promise<void>;
  switchOwner(user: AccountUser | null): Promise<void>;
  libraryGeneration(): number;
  /** Writes pending changes at once when the page is hidden or closed; returns the unsubscriber. */
  watchPageLifecycle(win: EventTarget, doc: EventTarget & { visibilityState: string }): () => void;
}

/** Settings as stored, repaired: missing fields take their defaults, legacy and unknown ids are replaced. */
export function repairSettings(stored: Partial<Settings> | undefined): Settings {
  const settings: Settings = { ...defaultLibrary.settings, ...(stored ?? {}) };
  const legacy = legacyThemes[settings.theme as string];
  if (legacy) settings.theme = legacy;
  if (!isUiLanguage(settings.lang)) settings.lang = defaultLibrary.settings.lang;
  return settings;
}

function repairLibrary(stored: LibrarySnapshot | undefined): LibrarySnapshot {
  const library = stored ?? defaultLibrary;
  const today = todayKey();
  return {
    books: library.books ?? [],
    activeBookId: library.activeBookId ?? null,
    settings: repairSettings(library.settings),
    daily: library.daily?.date === today ? library.daily : { date: today, words: 0 },
    deletedBooks: library.deletedBooks ?? [],
    owner: library.owner ?? null,
    driveTrash: library.driveTrash ?? [],
  };
}

function paramName(pair: string): string {
  const name = pair.split('=', 1)[0].replace(/\+/g, ' ');
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

/**
 * The query without its `lang` parameters. The other parameters are kept byte for byte: a
 * round trip through URLSearchParams would re-encode them (a "%20" would come back as "+").
 */
export function queryWithoutLang(search: string): string {
  const pairs = search.replace(/^\?/, '').split('&');
  const kept = pairs.filter((pair) => paramName(pair) !== 'lang');
  const query = kept.join('&');
  return query === '' ? '' : '?' + query;
}

function dropLangFromAddress(): void {
  if (typeof location === 'undefined' || typeof history === 'undefined') return;
  const url = new URL(location.href);
  history.replaceState(history.state, '', url.pathname + queryWithoutLang(url.search) + url.hash);
}

export function createPersistence(store: StoreApi<LibraryStore>): Persistence {
  let currentKey = libraryKey(null);
  /**
   * The key whose stored value has not been read (or failed to be read); writes under it wait
   * for a good read. The guest key starts so: a save asked for before `init` has read the
   * stored library would otherwise write the default library over it.
   */
  let unreadKey: string | null = currentKey;
  let saveGeneration = 0;
  let generation = 0;
  let switchChain: Promise<void> = Promise.resolve();

  // Snapshots taken while their key was unread: a read that succeeds later does not make them
  // safe to write, since they were built without the stored library.
  const takenUnread = new WeakSet<LibrarySnapshot>();

  const writeLibrary = async (key: string, value: LibrarySnapshot): Promise<void> => {
    if (unreadKey === key || takenUnread.has(value)) {
      // Retry the read: only a key that holds nothing may be written now.
      let stored: unknown;
      try {
        stored = await database.get(key);
      } catch {
        throw new LibraryHeldBack(key);
      }
      if (stored !== undefined) throw new LibraryHeldBack(key);
      if (unreadKey === key) unreadKey = null;
    }
    await database.set(key, value);
  };

  const queue = makeSaveQueue<LibrarySnapshot>(writeLibrary);

  const takeSnapshot = (state: LibraryStore): LibrarySnapshot => {
    const snapshot = toSnapshot(state);
    if (unreadKey === currentKey) takenUnread.add(snapshot);
    return snapshot;
  };

  const saveLibrary = (): void => {
    saveGeneration += 1;
    const mine = saveGeneration;
    const settle = (failed: boolean) => {
      if (mine !== saveGeneration) return;
      // A newer change still waits for its timer: that save will decide, and
      // until it has run nothing typed since is written.
      if (saveTimer.pending()) return;
      store.setState({ saving: false, saveError: failed });
    };
    queue.save(currentKey, takeSnapshot(store.getState())).then(
      () => settle(false),
      () => settle(true),
    );
  };

  const saveTimer = makeDebouncer(saveLibrary, SAVE_DELAY);

  const requestSave = (): void => {
    store.setState({ saving: true, saveError: false });
    saveTimer.request();
  };

  const flushSaves = (): Promise<void> => {
    saveTimer.flush();
    return queue.flush();
  };

  const init = async (): Promise<void> => {
    const key = currentKey;
    let stored: LibrarySnapshot | undefined;
    let unread = false;
    try {
      stored = await database.get<LibrarySnapshot>(key);
    } catch {
      unread = true;
    }
    if (unread) unreadKey = key;
    else if (unreadKey === key) unreadKey = null;
    store.setState({ ...repairLibrary(stored), ready: true, ...(unread ? { saveError: true } : {}) });

    const query = typeof location === 'undefined' ? '' : location.search;
    const lang = langFromQuery(query);
    if (lang === null) return;
    const state = store.getState();
    if (lang !== state.settings.lang) state.setSettings({ lang });
    dropLangFromAddress();
  };

  const runSwitch = async (user: AccountUser | null): Promise<void> => {
    const start = store.getState();
    const owner = user?.id ?? null;
    if (start.owner === owner) {
      start.setAccount(user);
      return;
    }
    generation += 1;
    store.setState({ ready: false });
    try {
      saveTimer.flush();
      try {
        await queue.save(currentKey, takeSnapshot(start));
      } catch (error) {
        // The library in memory never replaced an unread stored one; leaving
        // the stored one untouched is the point, so the switch goes on.
        if (!(error instanceof LibraryHeldBack)) throw error;
      }
      const nextKey = libraryKey(owner);
      const stored = await database.get<LibrarySnapshot>(nextKey);
      // Key and library change in one synchronous step, so every later write
      // goes under the key of the library whose state it holds.
      currentKey = nextKey;
      if (unreadKey === nextKey) unreadKey = null;
      saveGeneration += 1;
      const library = stored ?? { ...defaultLibrary, settings: store.getState().settings };
      store.setState({
        ...library,
        activeBookId: library.activeBookId ?? null,
        owner,
        account: user,
        books: library.books ?? [],
        deletedBooks: library.deletedBooks ?? [],
        driveTrash: library.driveTrash ?? [],
        ready: true,
        saving: false,
        saveError: false,
        remoteTick: start.remoteTick + 1,
        sync: { status: user ? 'idle' : 'off', last: null },
      });
    } catch (error) {
      store.setState({ ready: true, saveError: true });
      throw error;
    }
  };

  const switchOwner = (user: AccountUser | null): Promise<void> => {
    const run = switchChain.catch(() => undefined).then(() => runSwitch(user));
    switchChain = run;
    return run;
  };

  const watchPageLifecycle: Persistence['watchPageLifecycle'] = (win, doc) => {
    const flushQuietly = () => {
      flushSaves().catch(() => undefined);
    };
    const onVisibility = () => {
      if (doc.visibilityState === 'hidden') flushQuietly();
    };
    win.addEventListener('pagehide', flushQuietly);
    doc.addEventListener('visibilitychange', onVisibility);
    return () => {
      win.removeEventListener('pagehide', flushQuietly);
      doc.removeEventListener('visibilitychange', onVisibility);
    };
  };

  return {
    requestSave,
    saveLibrary,
    flushSaves,
    init,
    switchOwner,
    libraryGeneration: () => generation,
    watchPageLifecycle,
  };
}
