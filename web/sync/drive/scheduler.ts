// When Drive passes run and how their outcome becomes the status the screens show: 4,000 ms after
// the last change that has something to send, 300 ms after focus, the network's return or the page
// becoming visible, 300 ms after each minute's tick while idle, 500 ms after a silent reconnection,
// and 800 ms after a pass during which another was asked for. One timer carries every delayed
// start, so a later request replaces a pending one; one pass runs at a time.
import { libraryGeneration, libraryStore, type Book, type BookItem } from '../../store';
import { bookMetaHash } from './metaDocument';
import { bodyHash } from './changeHash';
import { runDrivePass } from './bookSync';
import { AUTH, DISCONNECTED, LIBRARY_CHANGED, driveFailure, isDriveFailure } from './failures';
import { getGoogleToken } from './googleToken';
import { driveStatusStore, readDriveMarker, setDriveStatus, stateFromMarker } from './driveState';

export const CHANGE_DELAY_MS = 4000;
export const WAKE_DELAY_MS = 300;
export const RESTORE_DELAY_MS = 500;
export const RERUN_DELAY_MS = 800;
export const TICK_MS = 60_000;

const scheduler = {
  timer: undefined as ReturnType<typeof setTimeout> | undefined,
  running: false,
  rerun: false,
  /** Raised by every disconnection: a pass that began under another value writes nothing more. */
  connection: 0,
};

/** Ends the running pass's right to write; called when the writer disconnects. */
export function endConnection(): void {
  scheduler.connection += 1;
}

export function scheduleDriveSync(delay = CHANGE_DELAY_MS): void {
  if (scheduler.timer !== undefined) clearTimeout(scheduler.timer);
  scheduler.timer = setTimeout(() => {
    scheduler.timer = undefined;
    void runDriveSync();
  }, delay);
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

function isQuietEnd(error: unknown): boolean {
  return isDriveFailure(error, LIBRARY_CHANGED) || isDriveFailure(error, DISCONNECTED);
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
  setDriveStatus('syncing');
  const check = passCheck();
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
    setDriveStatus('idle');
  } catch (error) {
    if (!isQuietEnd(error)) {
      if (isDriveFailure(error, AUTH)) setDriveStatus('needs-auth');
      else setDriveStatus(isOnline() ? 'error' : 'offline');
    }
  } finally {
    scheduler.running = false;
    if (scheduler.rerun) {
      scheduler.rerun = false;
      scheduleDriveSync(RERUN_DELAY_MS);
    }
  }
}

/**
 * Takes a token silently for a connected library: idle and a pass soon when one is had, else the
 * library waits for the writer. An answer that comes after the library changed owner belongs to
 * a library no longer open and changes nothing.
 */
async function restoreConnection(): Promise<void> {
  const owner = libraryStore.getState().owner;
  const generation = libraryGeneration();
  const unchanged = () => libraryStore.getState().owner === owner && libraryGeneration() === generation;
  try {
    await getGoogleToken(false);
  } catch {
    if (unchanged() && driveStatusStore.getState().status !== 'off') setDriveStatus('needs-auth');
    return;
  }
  if (!unchanged() || driveStatusStore.getState().status !== 'needs-auth') return;
  setDriveStatus('idle');
  scheduleDriveSync(RESTORE_DELAY_MS);
}

let started = false;

/** Restores the connection and installs the triggers; once per page, after the library loaded. */
export function startDriveSync(): void {
  if (started) return;
  started = true;
  if (readDriveMarker() !== undefined) void restoreConnection();

  let noted = libraryStore.getState();
  libraryStore.subscribe((state) => {
    if (state.owner !== noted.owner) {
      noted = state;
      const marker = readDriveMarker(state.owner);
      driveStatusStore.setState(stateFromMarker(marker));
      if (marker !== undefined) void restoreConnection();
      return;
    }
    if (state.books === noted.books) return;
    noted = state;
    const status = driveStatusStore.getState().status;
    if (status !== 'off' && status !== 'needs-auth' && driveSyncPending()) scheduleDriveSync();
  });

  const wake = () => {
    if (driveStatusStore.getState().status !== 'off') scheduleDriveSync(WAKE_DELAY_MS);
  };
  window.addEventListener('online', wake);
  window.addEventListener('focus', wake);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') wake();
  });
  setInterval(() => {
    if (driveStatusStore.getState().status === 'idle') scheduleDriveSync(WAKE_DELAY_MS);
  }, TICK_MS);
}
