// The web engine's database as the library and the media blobs use it: the
// default store of idb-keyval ("keyval-store" / "keyval"), values kept by
// structured clone. Reached through one object so that tests can stand in a
// failing read or write where a real engine would fail.
//
// The page holds one connection, and lets go of it as soon as another page
// asks to upgrade or delete the database: a connection kept open would block
// that page for ever. The next use opens the database again. A page whose own
// opening waits behind such a change says so instead of waiting in silence.
import { del, get, set, update, type UseStore } from 'idb-keyval';
import { storageStatus } from './storageStatus';

const DATABASE = 'keyval-store';
const OBJECTS = 'keyval';

/** How long an opening may take before the page tells the writer that it is waiting. */
export const WAITING_NOTICE_MS = 1500;

let connection: Promise<IDBDatabase> | null = null;

function setWaiting(waiting: boolean): void {
  if (storageStatus.getState().waiting !== waiting) storageStatus.setState({ waiting });
}

function open(): Promise<IDBDatabase> {
  if (connection) return connection;
  const request = indexedDB.open(DATABASE);
  request.onupgradeneeded = () => request.result.createObjectStore(OBJECTS);
  request.onblocked = () => setWaiting(true);
  const notice = setTimeout(() => setWaiting(true), WAITING_NOTICE_MS);
  const opening = new Promise<IDBDatabase>((resolve, reject) => {
    request.onsuccess = () => {
      clearTimeout(notice);
      setWaiting(false);
      const db = request.result;
      const forget = () => {
        if (connection === opening) connection = null;
      };
      db.onversionchange = () => {
        db.close();
        forget();
      };
      // Closed by the engine itself (storage cleared, the disk gone): opened again on next use.
      db.onclose = forget;
      resolve(db);
    };
    request.onerror = () => {
      clearTimeout(notice);
      setWaiting(false);
      if (connection === opening) connection = null;
      reject(request.error ?? new Error('the database could not be opened'));
    };
  });
  connection = opening;
  return opening;
}

/** The object store in a transaction of the given mode, on a connection that yields to others. */
export const keyvalStore: UseStore = async (mode, callback) => {
  const db = await open();
  let objects: IDBObjectStore;
  try {
    objects = db.transaction(OBJECTS, mode).objectStore(OBJECTS);
  } catch (error) {
    // The connection was let go between its opening and this transaction: open it again, once.
    if (!(error instanceof DOMException) || error.name !== 'InvalidStateError') throw error;
    if (connection !== null && (await connection) === db) connection = null;
    objects = (await open()).transaction(OBJECTS, mode).objectStore(OBJECTS);
  }
  return callback(objects);
};

export const database = {
  get<T>(key: string): Promise<T | undefined> {
    return get<T>(key, keyvalStore);
  },
  set(key: string, value: unknown): Promise<void> {
    return set(key, value, keyvalStore);
  },
  del(key: string): Promise<void> {
    return del(key, keyvalStore);
  },
};

/**
 * Small records kept beside the libraries under keys of their own, such as what the account sync
 * sent and has not yet heard back about. A change reads the record and puts back what `change`
 * makes of it in one transaction, so that another page's change in between is not lost, and
 * settles only once the transaction has committed: what it wrote then outlives the page, the same
 * as the library; a removal too. Reached through one object so that tests can stand in a failing database.
 */
export const sideRecords = {
  read(key: string): Promise<unknown> {
    return get<unknown>(key, keyvalStore);
  },
  change(key: string, change: (stored: unknown) => unknown): Promise<void> {
    return update<unknown>(key, change, keyvalStore);
  },
  remove(key: string): Promise<void> {
    return del(key, keyvalStore);
  },
};

export function libraryKey(owner: string | null): string {
  return 'quillborne:platform:v1:' + (owner ?? 'guest');
}

export function mediaKey(id: string): string {
  return 'quillborne:media:' + id;
}
