// When Drive passes run and how their outcome becomes the status the screens show: 4,000 ms after
// the last change that has something to send, 300 ms after focus, the network's return or the page
// becoming visible, 300 ms after each minute's tick, 500 ms after a silent reconnection, 800 ms
// after a pass during which another was asked for, and after a failed pass on a growing delay. One
// timer carries every delayed start, so a later request replaces a pending one; one pass runs at a
// time, and none starts by itself before the time Drive's Retry-After named.
import { libraryGeneration, libraryStore, type Book, type BookItem } from '../../store';
import { bookMetaHash } from './metaDocument';
import { bodyHash } from './changeHash';
import { runDrivePass } from './bookSync';
import {
  AUTH,
  DISCONNECTED,
  DriveError,
  LIBRARY_CHANGED,
  TIMED_OUT,
  driveFailure,
  isDriveFailure,
} from './failures';
import { getGoogleToken } from './googleToken';
import { driveStatusStore, readDriveMarker, setDriveStatus, stateFromMarker } from './driveState';
import type { DriveStartNote } from './driveStart';

export const CHANGE_DELAY_MS = 4000;
export const WAKE_DELAY_MS = 300;
export const RESTORE_DELAY_MS = 500;
export const RERUN_DELAY_MS = 800;
export const TICK_MS = 60_000;
/** The wait after the first failed pass; it doubles with each further failure in a row. */
export const RETRY_FIRST_MS = 5_000;
export const RETRY_MAX_MS = 300_000;
/** A Retry-After beyond this is taken as this: a broken header must not stop the sync for days. */
export const RETRY_AFTER_MAX_MS = 3_600_000;

const scheduler = {
  timer: undefined as ReturnType<typeof setTimeout> | undefined,
  running: false,
  rerun: false,
  /** Raised by every disconnection: a pass that began under another value writes nothing more. */
  connection: 0,
  /** Passes that failed in a row (needs-auth aside); sets the growing delay of the next retry. */
  failures: 0,
  /** No delayed start before this time: Drive's Retry-After. */
  notBefore: 0,
  /** When the growing delay after the last failure ends; the minute's tick does not cut it short. */
  retryAt: 0,
  /** The books changed while a pass ran. */
  changedDuringPass: false,
};

/** Ends the running pass's right to write; called when the writer disconnects. */
export function endConnection(): void {
  scheduler.connection += 1;
  clearRetry();
}

export function scheduleDriveSync(delay = CHANGE_DELAY_MS): void {
  if (scheduler.timer !== undefined) clearTimeout(scheduler.timer);
  scheduler.timer = setTimeout(
    () => {
      scheduler.timer = undefined;
      void runDriveSync();
    },
    Math.max(delay, scheduler.notBefore - Date.now()),
  );
}

/** The wait before retrying a failed pass: growing with each failure in a row, at least Retry-After. */
function scheduleRetry(error: unknown): void {
  scheduler.failures += 1;
  const backoff = Math.min(RETRY_FIRST_MS * 2 ** (scheduler.failures - 1), RETRY_MAX_MS);
  const asked = error instanceof DriveError ? error.retryAfterMs : undefined;
  const wait = asked === undefined ? 0 : Math.min(asked, RETRY_AFTER_MAX_MS);
  const now = Date.now();
  scheduler.notBefore = now + wait;
  scheduler.retryAt = now + Math.max(backoff, wait);
  scheduleDriveSync(Math.max(backoff, wait));
}

function clearRetry(): void {
  scheduler.failures = 0;
  scheduler.notBefore = 0;
  scheduler.retryAt = 0;
}

function mediaPending(ref: { up?: boolean; drive?: unknown } | undefined): boolean {
  return ref !== undefined && (ref.up === true || ref.drive === undefined);
}

// The pending rule runs on every change of the books, so on every keystroke: hashing every chapter of
// a large library each time would cost the writer milliseconds per key. Records are never changed in
// place, so a hash is kept per record object and only the records a change replaced are hashed again.
const itemHashes = new WeakMap<BookItem, string>();
const bookHashes = new WeakMap<Book, string>();

function cached<T extends object>(cache: WeakMap<T, string>, record: T, hash: (record: T) => string): string {
  let value = cache.get(record);
  if (value === undefined) {
    value = hash(record);
    cache.set(record, value);
  }
  return value;
}

function bookPending(book: Book): boolean {
  if (!book.drive || book.drive.metaHash !== cached(bookHashes, book, bookMetaHash)) return true;
  if (mediaPending(book.cover)) return true;
  return book.items.some(
    (item) =>
      mediaPending(item.audio) ||
      (item.kind === 'chapter' && (!item.drive || item.drive.hash !== cached(itemHashes, item, bodyHash))),
  );
}

/** True when anything would go to Drive. */
export function driveSyncPending(): boolean {
  const state = libraryStore.getState();
  return state.driveTrash.length > 0 || state.books.some(bookPending);
}

function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

/** The owner and the connection a pass began with; any change ends its writing. */
function passCheck(): () => void {
  const owner = libraryStore.getState().owner;
  const generation = libraryGeneration();
  const connection = scheduler.connection;
  return () => {
    if (libraryStore.getState().owner !== owner || libraryGeneration() !== generation) {
      throw driveFailure(LIBRARY_CHANGED);
    }
    if (scheduler.connection !== connection) throw driveFailure(DISCONNECTED);
  };
}

/**
 * Whether a pass's failure belongs to a library or connection no longer in use. A request that
 * failed after the writer disconnected (one that ran out of time, above all: the disconnection
 * cannot end a request under way) would otherwise show the failure over "off" and retry a
 * connection the writer ended.
 */
function isQuietEnd(error: unknown, check: () => void): boolean {
  if (isDriveFailure(error, LIBRARY_CHANGED) || isDriveFailure(error, DISCONNECTED)) return true;
  try {
    check();
    return false;
  } catch {
    return true;
  }
}

/** One pass with its status flow; never fails towards its caller. */
export async function runDriveSync(): Promise<void> {
  if (driveStatusStore.getState().status === 'off') return;
  if (scheduler.running) {
    scheduler.rerun = true;
    return;
  }
  if (!isOnline()) {
    setDriveStatus('offline');
    return;
  }
  scheduler.running = true;
  scheduler.changedDuringPass = false;
  setDriveStatus('syncing');
  const check = passCheck();
  // What follows the pass: a retry after a failure, else a pass for what the writer changed meanwhile.
  let failure: unknown;
  let failed = false;
  try {
    await getGoogleToken(false);
    try {
      await runDrivePass(check);
    } catch (error) {
      // A token that ran out in the middle of a pass: Drive's 401 emptied the cache, so one more
      // silent token is asked for and the pass runs again (repeated uploads land in the same
      // files). A second refusal leaves the library waiting for the writer.
      if (!isDriveFailure(error, AUTH)) throw error;
      check();
      await getGoogleToken(false);
      await runDrivePass(check);
    }
    check();
    clearRetry();
    setDriveStatus('idle');
  } catch (error) {
    if (!isQuietEnd(error, check)) {
      if (isDriveFailure(error, AUTH)) {
        // No token without the writer: retrying on a timer would only fail again.
        clearRetry();
        setDriveStatus('needs-auth');
      } else {
        failed = true;
        failure = error;
        setDriveStatus(isOnline() ? 'error' : 'offline');
      }
    }
  } finally {
    scheduler.running = false;
    const changed = scheduler.changedDuringPass;
    scheduler.changedDuringPass = false;
    if (failed) {
      // A 403 rate limit, a 429 or a 5xx must not leave the library unsynced until the writer acts.
      scheduler.rerun = false;
      scheduleRetry(failure);
    } else {
      // The pass's own writes leave the library pending for a moment (links before the metadata
      // document); a pass is owed only when something is still to send once it ended.
      if (changed && driveStatusStore.getState().status === 'idle' && driveSyncPending()) scheduleDriveSync();
      if (scheduler.rerun) {
        scheduler.rerun = false;
        scheduleDriveSync(RERUN_DELAY_MS);
      }
    }
  }
}

/**
 * Takes a token silently for a connected library: idle and a pass soon when one is had, else the
 * library waits for the writer. A token request that got no answer in time is no refusal: it fails
 * like a pass, and the growing delay tries again. An answer that comes after the library changed
 * owner belongs to a library no longer open and changes nothing.
 */
async function restoreConnection(): Promise<void> {
  const owner = libraryStore.getState().owner;
  const generation = libraryGeneration();
  const unchanged = () => libraryStore.getState().owner === owner && libraryGeneration() === generation;
  try {
    await getGoogleToken(false);
  } catch (error) {
    if (!unchanged() || driveStatusStore.getState().status === 'off') return;
    if (!isDriveFailure(error, TIMED_OUT)) {
      setDriveStatus('needs-auth');
      return;
    }
    setDriveStatus(isOnline() ? 'error' : 'offline');
    scheduleRetry(error);
    return;
  }
  if (!unchanged() || driveStatusStore.getState().status !== 'needs-auth') return;
  setDriveStatus('idle');
  scheduleDriveSync(RESTORE_DELAY_MS);
}

let started = false;

/**
 * Restores the connection and installs the triggers; once per page, when the scheduler's chunk has
 * arrived. The note is the library as it was when the start was asked for, after the library
 * loaded: an owner switch or a change of the books since then is followed here as if the
 * subscription had seen it.
 */
export function startDriveScheduler(note: DriveStartNote): void {
  if (started) return;
  started = true;
  const current = libraryStore.getState();
  // When another owner's library came in meanwhile, following the switch restores that one instead.
  if (current.owner === note.owner && readDriveMarker() !== undefined) void restoreConnection();

  let noted: DriveStartNote = note;
  const follow = (state: DriveStartNote) => {
    if (state.owner !== noted.owner) {
      noted = { owner: state.owner, books: state.books };
      const marker = readDriveMarker(state.owner);
      driveStatusStore.setState(stateFromMarker(marker));
      if (marker !== undefined) void restoreConnection();
      return;
    }
    if (state.books === noted.books) return;
    noted = { owner: state.owner, books: state.books };
    // Changes during a pass, the pass's own included, are weighed when it ends.
    if (scheduler.running) {
      scheduler.changedDuringPass = true;
      return;
    }
    const status = driveStatusStore.getState().status;
    if (status !== 'off' && status !== 'needs-auth' && driveSyncPending()) scheduleDriveSync();
  };
  follow(current);
  libraryStore.subscribe(follow);

  const wake = () => {
    if (driveStatusStore.getState().status !== 'off') scheduleDriveSync(WAKE_DELAY_MS);
  };
  window.addEventListener('online', wake);
  window.addEventListener('focus', wake);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') wake();
  });
  // The tick is how Drive's changes arrive while nothing changes here; after a failure it keeps
  // trying too, though never sooner than the growing delay allows.
  setInterval(() => {
    const status = driveStatusStore.getState().status;
    if (status === 'idle') scheduleDriveSync(WAKE_DELAY_MS);
    else if (status === 'error' || status === 'offline') {
      scheduleDriveSync(Math.max(WAKE_DELAY_MS, scheduler.retryAt - Date.now()));
    }
  }, TICK_MS);
}
