// Where one owner's library lives in the web engine's database. The library is kept in parts, so
// that a save costs what changed rather than what the library holds: a root record (settings, the
// shelf order, the queues and a revision), one record per book with its items' other fields, one
// record per item for its text, and one per item for its versions, which are the bulk of a
// long-lived library and change least often. A keystroke thus writes one chapter's text and its
// book's small record.
//
// Every write happens in one read-write transaction that first compares the stored revision with
// the one this page built on: another page of the same origin that wrote in between makes the
// write stop before it changes anything, and the page then merges instead of putting back its
// older library. The single value of the first layout is moved into the parted layout by a worker
// at its first read (or, where no worker runs, read by the page and migrated by its first write);
// it is deleted only once the new layout has committed.
import { database, keyvalStore, libraryKey } from './database';
import type { Book, BookItem, LibrarySnapshot, Version } from '../records';

const LEGACY_PREFIX = 'quillborne:platform:v1:';
const LAYOUT_PREFIX = 'quillborne:library:v2/';

/** The root of an owner's library in the parted layout, given the library's (first-layout) key. */
export function rootKey(libraryKey: string): string {
  const owner = libraryKey.startsWith(LEGACY_PREFIX) ? libraryKey.slice(LEGACY_PREFIX.length) : libraryKey;
  // Encoded, so that no owner id can reach into another owner's keys through a "/".
  return LAYOUT_PREFIX + encodeURIComponent(owner);
}

const bookKey = (root: string, bookId: string) => root + '/book/' + encodeURIComponent(bookId);
const versionsKey = (root: string, bookId: string, itemId: string) =>
  root + '/versions/' + encodeURIComponent(bookId) + '/' + encodeURIComponent(itemId);
const textKey = (root: string, bookId: string, itemId: string) =>
  root + '/text/' + encodeURIComponent(bookId) + '/' + encodeURIComponent(itemId);

/**
 * The root's layout mark. Layout 2 kept the texts inside the book records; a library read from it
 * is written whole once, so that no text is left behind in a record that no longer carries texts.
 */
const LAYOUT = 3;

/** The root record: the snapshot without its books, the shelf order, and the revision. */
interface StoredRoot extends Omit<LibrarySnapshot, 'books'> {
  layout: number;
  rev: number;
  books: string[];
}

/** A library as read: its revision (0 for none or the first layout), and whether it is the first layout. */
export interface StoredLibrary {
  library: LibrarySnapshot;
  rev: number;
  legacy: boolean;
  /** Read from an older parted layout: the next write writes every part. */
  rewrite?: boolean;
}

/** The parts of one write: records to put with their rough size, records to delete, and the root. */
export interface WritePlan {
  puts: { key: string; value: unknown; size: number }[];
  dels: string[];
  root: Omit<StoredRoot, 'rev' | 'layout'>;
}

export type CommitOutcome = { committed: true; rev: number } | { committed: false };

const store = () => keyvalStore;

/**
 * Records put within one task of the page. The structured clone of a put happens on the page's
 * thread, so a migration of a library of tens of millions of characters is spread over many short
 * tasks (each batch is issued from the success of the one before, inside the same transaction).
 */
const BATCH_CHARS = 400_000;

function textSize(versions: readonly Version[]): number {
  let size = 0;
  for (const version of versions) size += version.body.length;
  return size;
}

function itemWithoutTexts(item: BookItem): BookItem {
  const { versions: _versions, body: _body, ...rest } = item;
  return rest as BookItem;
}

/**
 * What a write of `next` must change when the database holds `base` (null: write everything). Books
 * and version lists are compared by reference, which the store's actions keep for everything they
 * did not change.
 */
export function planWrite(
  libraryKey: string,
  base: LibrarySnapshot | null,
  next: LibrarySnapshot,
): WritePlan {
  const root = rootKey(libraryKey);
  const puts: WritePlan['puts'] = [];
  const dels: string[] = [];
  const before = new Map(base?.books.map((book) => [book.id, book]));
  for (const book of next.books) {
    const old = before.get(book.id);
    before.delete(book.id);
    if (old === book) continue;
    puts.push({
      key: bookKey(root, book.id),
      value: { ...book, items: book.items.map(itemWithoutTexts) },
      size: book.items.length * 64,
    });
    const oldItems = new Map(old?.items.map((item) => [item.id, item]));
    for (const item of book.items) {
      const was = oldItems.get(item.id);
      oldItems.delete(item.id);
      if (was === undefined || was.body !== item.body) {
        puts.push({ key: textKey(root, book.id, item.id), value: item.body, size: item.body.length });
      }
      const versions = item.versions ?? [];
      if (was !== undefined && (was.versions ?? []) === versions) continue;
      if (versions.length > 0) {
        puts.push({ key: versionsKey(root, book.id, item.id), value: versions, size: textSize(versions) });
      } else if (was !== undefined && (was.versions ?? []).length > 0) {
        dels.push(versionsKey(root, book.id, item.id));
      }
    }
    for (const gone of oldItems.values()) {
      dels.push(textKey(root, book.id, gone.id));
      if ((gone.versions ?? []).length > 0) dels.push(versionsKey(root, book.id, gone.id));
    }
  }
  for (const gone of before.values()) {
    dels.push(bookKey(root, gone.id));
    for (const item of gone.items) {
      dels.push(textKey(root, gone.id, item.id));
      if ((item.versions ?? []).length > 0) dels.push(versionsKey(root, gone.id, item.id));
    }
  }
  return {
    puts,
    dels,
    root: {
      books: next.books.map((book) => book.id),
      activeBookId: next.activeBookId,
      settings: next.settings,
      daily: next.daily,
      deletedBooks: next.deletedBooks,
      owner: next.owner,
      driveTrash: next.driveTrash,
    },
  };
}

function assemble(root: StoredRoot, keys: IDBValidKey[], values: unknown[], prefix: string): LibrarySnapshot {
  const books = new Map<string, Book>();
  const versions = new Map<string, Version[]>();
  const texts = new Map<string, string>();
  keys.forEach((key, at) => {
    if (typeof key !== 'string') return;
    if (key.startsWith(prefix + '/book/')) books.set(key, values[at] as Book);
    else if (key.startsWith(prefix + '/versions/')) versions.set(key, values[at] as Version[]);
    else if (key.startsWith(prefix + '/text/')) texts.set(key, values[at] as string);
  });
  const shelf: Book[] = [];
  for (const id of root.books) {
    const book = books.get(bookKey(prefix, id));
    if (!book) continue;
    shelf.push({
      ...book,
      items: (book.items ?? []).map((item) => ({
        ...item,
        // Layout 2 kept the text in the book record.
        body: texts.get(textKey(prefix, id, item.id)) ?? item.body,
        versions: versions.get(versionsKey(prefix, id, item.id)) ?? [],
      })),
    });
  }
  const { layout: _layout, rev: _rev, books: _ids, ...rest } = root;
  return { ...rest, books: shelf };
}

/**
 * Characters read per slice of a load. The page's thread turns each read value into objects, so a
 * library of tens of millions of characters read in one request held it for seconds; read in
 * slices of about this much (each request is a task of its own), no task holds it for long.
 */
const SLICE_CHARS = 1_000_000;

function charsOf(value: unknown): number {
  if (typeof value === 'string') return value.length;
  if (Array.isArray(value)) return textSize(value as Version[]);
  return 256;
}

/** The kind of a record under `root` ("book", "text" or "versions"): the part of its key after the root. */
function kindOf(root: string, key: IDBValidKey): string {
  if (typeof key !== 'string') return '';
  const end = key.indexOf('/', root.length + 1);
  return end < 0 ? key : key.slice(root.length + 1, end);
}

/**
 * Reads the values of `keys` (the records under `root`, in key order, all of one transaction) slice
 * by slice, each slice asked for when the one before has arrived. The count of the next slice follows
 * the size of the last; a slice never runs on from one kind of record into the next, and the first
 * slice of a kind is one record, since a count measured on small texts would take in hundreds of
 * version lists (tens of millions of characters) in the one task that turns them into objects.
 */
function readInSlices(
  objects: IDBObjectStore,
  root: string,
  keys: IDBValidKey[],
  done: (values: unknown[]) => void,
): void {
  const values: unknown[] = [];
  let count = 1;
  const next = () => {
    if (values.length >= keys.length) {
      done(values);
      return;
    }
    const at = values.length;
    const kind = kindOf(root, keys[at]);
    let end = Math.min(keys.length, at + count);
    for (let key = at + 1; key < end; key++) {
      if (kindOf(root, keys[key]) !== kind) end = key;
    }
    const request = objects.getAll(IDBKeyRange.bound(keys[at], keys[end - 1]));
    request.onsuccess = () => {
      let chars = 0;
      for (const value of request.result) {
        values.push(value);
        chars += charsOf(value);
      }
      count =
        end < keys.length && kindOf(root, keys[end]) !== kind
          ? 1
          : Math.max(1, Math.min(512, Math.floor(((end - at) * SLICE_CHARS) / Math.max(chars, 1))));
      next();
    };
  };
  next();
}

/** The parted layout's records of one owner: every key that begins with its root and a "/". */
function partsRange(root: string): IDBKeyRange {
  return IDBKeyRange.bound(root + '/', root + '/\uffff');
}

function transactionDone(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = transaction.onerror = () => reject(transaction.error ?? new Error('write aborted'));
  });
}

/** What a read that leaves the first layout's value unread answers when that value is there. */
const FIRST_LAYOUT = Symbol('first layout');

/**
 * Reads an owner's library: the parted layout when it exists, else the first layout's value, which
 * is only read when `firstLayout` is set (otherwise its presence is answered by FIRST_LAYOUT).
 */
function read(
  libraryKey: string,
  firstLayout: boolean,
): Promise<StoredLibrary | undefined | typeof FIRST_LAYOUT> {
  const root = rootKey(libraryKey);
  return store()('readonly', (objects) => {
    let found: StoredLibrary | undefined | typeof FIRST_LAYOUT;
    const rootRequest = objects.get(root);
    rootRequest.onsuccess = () => {
      const stored = rootRequest.result as StoredRoot | undefined;
      if (stored && typeof stored.layout === 'number' && stored.layout >= 2) {
        const keys = objects.getAllKeys(partsRange(root));
        keys.onsuccess = () =>
          readInSlices(objects, root, keys.result, (values) => {
            found = {
              library: assemble(stored, keys.result, values, root),
              rev: stored.rev,
              legacy: false,
              rewrite: stored.layout !== LAYOUT,
            };
          });
        return;
      }
      if (!firstLayout) {
        // Counting does not turn the value into objects.
        const count = objects.count(libraryKey);
        count.onsuccess = () => {
          if (count.result > 0) found = FIRST_LAYOUT;
        };
        return;
      }
      const legacy = objects.get(libraryKey);
      legacy.onsuccess = () => {
        const value = legacy.result as LibrarySnapshot | undefined;
        found = value === undefined ? undefined : { library: value, rev: 0, legacy: true };
      };
    };
    return transactionDone(objects.transaction).then(() => found);
  });
}

/**
 * Moves a first-layout library into the parted layout in a worker; answers whether it did. Where no
 * worker can be started, or the worker fails, it answers false and nothing was changed but what a
 * committed move wrote, so the caller reads whatever layout is there.
 */
function migrateInWorker(libraryKey: string): Promise<boolean> {
  if (typeof Worker === 'undefined') return Promise.resolve(false);
  return new Promise((resolve) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL('./libraryMigration.worker.ts', import.meta.url), { type: 'module' });
    } catch {
      resolve(false);
      return;
    }
    const end = (moved: boolean) => {
      worker.terminate();
      resolve(moved);
    };
    worker.onmessage = (event: MessageEvent<unknown>) => end(event.data === true);
    worker.onerror = worker.onmessageerror = () => end(false);
    worker.postMessage(libraryKey);
  });
}

export const libraryStorage = {
  /**
   * Reads an owner's library: the parted layout when it exists, else the first layout's value. A
   * first-layout library is first moved into the parted layout by a worker, so that it is read in
   * slices rather than turned into objects in one long task of the page; when the worker cannot
   * move it, the page reads the value itself.
   */
  async load(libraryKey: string): Promise<StoredLibrary | undefined> {
    const found = await read(libraryKey, false);
    if (found !== FIRST_LAYOUT) return found;
    if (await migrateInWorker(libraryKey)) {
      const moved = await read(libraryKey, false);
      if (moved !== FIRST_LAYOUT) return moved;
    }
    const legacy = await read(libraryKey, true);
    return legacy === FIRST_LAYOUT ? undefined : legacy;
  },

  /**
   * The open book named by an owner's stored root, read alone (a small record): lets the start fetch
   * what the writing view needs while the whole library is still being read. Null when the root
   * names none or is not there (the first layout is not looked at).
   */
  openBookId(libraryKey: string): Promise<string | null> {
    return store()('readonly', (objects) => {
      const request = objects.get(rootKey(libraryKey));
      return transactionDone(objects.transaction).then(() => {
        const root = request.result as StoredRoot | undefined;
        return typeof root?.layout === 'number' && root.layout >= 2 ? (root.activeBookId ?? null) : null;
      });
    });
  },

  /** The stored revision of an owner's library (0 when the parted layout is not there yet). */
  revision(libraryKey: string): Promise<number> {
    return store()('readonly', (objects) => {
      const request = objects.get(rootKey(libraryKey));
      return transactionDone(objects.transaction).then(
        () => (request.result as StoredRoot | undefined)?.rev ?? 0,
      );
    });
  },

  /**
   * Writes a plan when the stored revision is still `baseRev`; otherwise writes nothing and
   * reports that another page wrote first.
   */
  commit(libraryKey: string, baseRev: number, plan: WritePlan): Promise<CommitOutcome> {
    const root = rootKey(libraryKey);
    return store()('readwrite', (objects) => {
      let outcome: CommitOutcome = { committed: false };
      const transaction = objects.transaction;
      const check = objects.get(root);
      check.onsuccess = () => {
        const stored = (check.result as StoredRoot | undefined)?.rev ?? 0;
        if (stored !== baseRev) {
          transaction.abort();
          return;
        }
        const rev = stored + 1;
        let next = 0;
        const putBatch = () => {
          let chars = 0;
          let last: IDBRequest | null = null;
          while (next < plan.puts.length && (last === null || chars < BATCH_CHARS)) {
            const part = plan.puts[next++];
            chars += part.size;
            last = objects.put(part.value, part.key);
          }
          if (next < plan.puts.length && last) {
            last.onsuccess = putBatch;
            return;
          }
          for (const key of plan.dels) objects.delete(key);
          objects.put({ ...plan.root, layout: LAYOUT, rev } satisfies StoredRoot, root);
          outcome = { committed: true, rev };
        };
        putBatch();
      };
      return new Promise<CommitOutcome>((resolve, reject) => {
        transaction.oncomplete = () => resolve(outcome);
        transaction.onabort = transaction.onerror = () => {
          // An abort of our own after a newer revision is no failure: the caller merges.
          if (!outcome.committed && transaction.error === null) resolve({ committed: false });
          else reject(transaction.error ?? new Error('write aborted'));
        };
      });
    });
  },

  /** Deletes the first layout's value; only called once the parted layout has committed. */
  dropLegacy(libraryKey: string): Promise<void> {
    return database.del(libraryKey).catch(() => undefined);
  },
};

/**
 * Whether the library the start loads (the guest's: an account's is only loaded by an owner switch)
 * opens on a book. A failed read answers false; the full read decides what shows either way.
 */
export function storedOpenBook(): Promise<boolean> {
  return libraryStorage.openBookId(libraryKey(null)).then(
    (id) => id !== null,
    () => false,
  );
}
