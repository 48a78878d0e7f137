// The start of the Drive sync, the one piece of it that the first screen carries. The scheduler
// and the engine behind it are a chunk of their own, asked for once the library is read, for every
// library: one that is not connected yet may be connected later from the account dialog, and the
// scheduler must by then follow the writer's changes and the owner switches. The library as it was
// when the start was asked for travels with the start, so that a change of the books or an owner
// switch that lands before the chunk does is still seen.
import { libraryStore, type Book } from '../../store';
import { driveStatusStore, readDriveMarker, stateFromMarker, type DriveStatus } from './driveState';

/** The library that the start was asked for; the scheduler weighs what changed since. */
export interface DriveStartNote {
  owner: string | null;
  books: Book[];
}

export interface DriveSchedulerModule {
  startDriveScheduler(note: DriveStartNote): void;
}

/**
 * The bundler's loader resolves to nothing when the page's reload rule took a failed load over (the
 * page is about to reload); a failure the rule leaves to surface rejects.
 */
export type DriveSchedulerLoader = () => Promise<DriveSchedulerModule | undefined>;

const loadScheduler: DriveSchedulerLoader = () => import('./engine');

function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

let started: Promise<void> | undefined;

/**
 * Asks for the scheduler once per page, after the library was loaded; resolves once it runs or its
 * load failed. A failed load shows a connected library as offline or failed, since no pass can run,
 * and the load is tried again on the next wake of the page (focus, the network's return, the page
 * becoming visible) or owner switch, until it arrives. Not on every change of the books: each try
 * that fails is one more request and one more call on the page's reload rule, and typing would
 * make one per key.
 */
export function startDriveSync(load: DriveSchedulerLoader = loadScheduler): Promise<void> {
  if (started) return started;
  const state = libraryStore.getState();
  const note: DriveStartNote = { owner: state.owner, books: state.books };
  let loading: Promise<void> | undefined;
  let shownFailure: DriveStatus | undefined;
  let stopRetries: (() => void) | undefined;

  const showFailure = () => {
    // The connection of the library that is open now, which may be another owner's than the note's.
    const stored = stateFromMarker(readDriveMarker());
    shownFailure = stored.status === 'off' ? undefined : isOnline() ? 'error' : 'offline';
    driveStatusStore.setState(shownFailure === undefined ? stored : { ...stored, status: shownFailure });
  };

  const arrived = (module: DriveSchedulerModule) => {
    stopRetries?.();
    stopRetries = undefined;
    // The status of the failure stands in for the one the connection had when the load failed:
    // waiting for its silent token, which the scheduler's restore now asks for.
    if (shownFailure !== undefined && driveStatusStore.getState().status === shownFailure) {
      driveStatusStore.setState({ status: 'needs-auth' });
    }
    shownFailure = undefined;
    module.startDriveScheduler(note);
  };

  const retryOnWake = () => {
    if (stopRetries) return;
    const retry = () => {
      if (!loading) void attempt();
    };
    const visible = () => {
      if (document.visibilityState === 'visible') retry();
    };
    const unsubscribe = libraryStore.subscribe((next, before) => {
      if (next.owner !== before.owner) retry();
    });
    window.addEventListener('online', retry);
    window.addEventListener('focus', retry);
    document.addEventListener('visibilitychange', visible);
    stopRetries = () => {
      unsubscribe();
      window.removeEventListener('online', retry);
      window.removeEventListener('focus', retry);
      document.removeEventListener('visibilitychange', visible);
    };
  };

  const failed = () => {
    showFailure();
    retryOnWake();
  };

  const attempt = (): Promise<void> => {
    // Offline the load fails unless the chunk is cached, and the page's reload rule would then
    // reload the page into the browser's offline error. No pass could run offline anyway: the load
    // waits for the network.
    if (!isOnline()) {
      failed();
      return Promise.resolve();
    }
    return (loading = load()
      .then((module) => {
        if (!module) throw new Error('drive scheduler not loaded');
        return module;
      })
      .then(arrived, failed)
      .finally(() => {
        loading = undefined;
      }));
  };

  started = attempt();
  return started;
}
