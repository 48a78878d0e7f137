// Reads and writes of the page's own database from a test, for what the screen cannot show: what
// was written, and a library put in place before the app opens it. The app keeps everything in the
// one store of `keyval-store`; each call closes the database again so the app's next open is never
// held up by a test's handle.
import type { Page } from 'playwright-core';

/** One request to the store; the range reads every key that starts with `prefix`. */
type Request =
  | { op: 'get'; keys: string[] }
  | { op: 'range'; prefix: string }
  | { op: 'all' }
  | { op: 'put'; key: string; value: unknown };

function inStore(page: Page, request: Request): Promise<unknown> {
  return page.evaluate(async (request) => {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const open = indexedDB.open('keyval-store');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const read = <T>(asked: IDBRequest<T>) =>
      new Promise<T>((resolve, reject) => {
        asked.onsuccess = () => resolve(asked.result);
        asked.onerror = () => reject(asked.error);
      });
    try {
      const tx = db.transaction('keyval', request.op === 'put' ? 'readwrite' : 'readonly');
      const store = tx.objectStore('keyval');
      switch (request.op) {
        case 'get':
          return await Promise.all(request.keys.map((key) => read(store.get(key))));
        case 'range':
          return await read(store.getAll(IDBKeyRange.bound(request.prefix, request.prefix + '\uffff')));
        case 'all':
          return await Promise.all([read(store.getAllKeys()), read(store.getAll())]);
        case 'put':
          store.put(request.value, request.key);
          // Resolved on commit, not on the put, so the app reading next sees the value.
          return await new Promise<void>((resolve, reject) => {
            tx.oncomplete = () => resolve();
            tx.onerror = () => reject(tx.error);
          });
      }
    } finally {
      db.close();
    }
  }, request);
}

/** The stored values of `keys`, in order, read in one transaction. */
export function storedValues(page: Page, keys: string[]): Promise<unknown[]> {
  return inStore(page, { op: 'get', keys }) as Promise<unknown[]>;
}

/** The stored value of `key`. */
export async function storedValue<T>(page: Page, key: string): Promise<T | undefined> {
  const [value] = await storedValues(page, [key]);
  return value as T | undefined;
}

/** Every stored value whose key starts with `prefix`, in key order. */
export function storedUnder<T>(page: Page, prefix: string): Promise<T[]> {
  return inStore(page, { op: 'range', prefix }) as Promise<T[]>;
}

/** Every key and every value in the store. */
export function storedEverything(page: Page): Promise<[IDBValidKey[], unknown[]]> {
  return inStore(page, { op: 'all' }) as Promise<[IDBValidKey[], unknown[]]>;
}

/** Writes `value` under `key` and waits for the write to commit. */
export async function putStored(page: Page, key: string, value: unknown): Promise<void> {
  await inStore(page, { op: 'put', key, value });
}
