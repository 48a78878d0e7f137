// A small journal of what the page changed since its last committed write, kept in localStorage.
// A database write started while the page unloads is not sure to commit (a reload or a navigation
// within the save window lost the last keystrokes every time), whereas localStorage is written
// synchronously; the next page that loads the same library replays the journal when its texts are
// newer than the stored ones, and the journal is dropped once a write holding them has committed.
import type { Book, BookItem, LibrarySnapshot } from '../records';

export const JOURNAL_PREFIX = 'quillborne:journal:';

export interface Journal {
  /** The library the changes belong to (its first-layout key). */
  key: string;
  t: number;
  /** Books that the database did not hold yet, whole but without versions. */
  books: Book[];
  /** Changed or new items of stored books, without versions. */
  items: { book: string; item: BookItem }[];
}

export type JournalStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

const bare = (item: BookItem): BookItem => ({ ...item, versions: [] });

/** The changes of `now` over `base`, the library as the database holds it (null: unknown, so everything). */
export function journalOf(
  key: string,
  base: LibrarySnapshot | null,
  now: LibrarySnapshot,
  t: number,
): Journal {
  const before = new Map(base?.books.map((book) => [book.id, book]));
  const journal: Journal = { key, t, books: [], items: [] };
  for (const book of now.books) {
    const old = before.get(book.id);
    if (old === book) continue;
    if (old === undefined) {
      journal.books.push({ ...book, items: book.items.map(bare) });
      continue;
    }
    const oldItems = new Map(old.items.map((item) => [item.id, item]));
    for (const item of book.items) {
      const was = oldItems.get(item.id);
      if (was === undefined || was.body !== item.body)
        journal.items.push({ book: book.id, item: bare(item) });
    }
  }
  return journal;
}

/** Writes a journal synchronously; false when storage refused it (full, or not allowed). */
export function writeJournal(storage: JournalStorage, id: string, journal: Journal): boolean {
  try {
    storage.setItem(JOURNAL_PREFIX + id, JSON.stringify(journal));
    return true;
  } catch {
    return false;
  }
}

export function removeJournal(storage: JournalStorage, id: string): void {
  try {
    storage.removeItem(JOURNAL_PREFIX + id);
  } catch {
    // A journal left behind is replayed only where its texts are newer, so it does no harm.
  }
}

/** The journals of one library, by their ids. */
export function readJournals(storage: JournalStorage, key: string): { id: string; journal: Journal }[] {
  const found: { id: string; journal: Journal }[] = [];
  try {
    for (let at = 0; at < storage.length; at += 1) {
      const name = storage.key(at);
      if (name === null || !name.startsWith(JOURNAL_PREFIX)) continue;
      try {
        const journal = JSON.parse(storage.getItem(name) ?? 'null') as Journal | null;
        if (journal && journal.key === key && Array.isArray(journal.books) && Array.isArray(journal.items)) {
          found.push({ id: name.slice(JOURNAL_PREFIX.length), journal });
        }
      } catch {
        // An unreadable journal is skipped.
      }
    }
  } catch {
    // No storage: nothing to replay.
  }
  return found.sort((a, b) => a.journal.t - b.journal.t);
}

/**
 * `library` with the journals' texts put back where they are newer than the stored ones: a chapter
 * whose stored `updated` is older than the journal's gets the journal's text; items and books the
 * database never received are added. Returns the same library when nothing was newer.
 */
export function replayJournals(library: LibrarySnapshot, journals: readonly Journal[]): LibrarySnapshot {
  let books = library.books;
  const edit = (id: string, change: (book: Book) => Book) => {
    const at = books.findIndex((book) => book.id === id);
    if (at < 0) return false;
    const next = change(books[at]);
    if (next !== books[at]) {
      books = books.slice();
      books[at] = next;
    }
    return true;
  };
  for (const journal of journals) {
    for (const book of journal.books) {
      if (!books.some((known) => known.id === book.id)) books = [book, ...books];
    }
    for (const { book: bookId, item } of journal.items) {
      edit(bookId, (book) => {
        const at = book.items.findIndex((known) => known.id === item.id);
        if (at < 0) return { ...book, items: [...book.items, item] };
        const stored = book.items[at];
        if (stored.body === item.body || (stored.updated ?? 0) >= item.updated) return book;
        const items = book.items.slice();
        items[at] = { ...stored, body: item.body, updated: item.updated, dirty: true };
        return { ...book, items };
      });
    }
  }
  return books === library.books ? library : { ...library, books };
}
