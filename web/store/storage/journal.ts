// A small journal of what the page changed since its last committed write, kept in localStorage.
// A database write started while the page unloads is not sure to commit (a reload or a navigation
// within the save window lost the last keystrokes every time), whereas localStorage is written
// synchronously; the next page that loads the same library replays the journal where it is newer
// than what is stored, and the journal is dropped once a write holding it has committed.
//
// Every kind of change is journalled, not only texts: the open book and chapter, an item trashed,
// restored, moved, renamed or purged, a book's own fields, books deleted for good, the settings,
// the daily count and the two queues. Texts go whole (the newer `updated` wins); every other
// change goes as the field's value before and after, so that it costs a few bytes whatever
// the size of the chapters, and so that a change another page made to the same field after this
// page last read the library is not undone.
import {
  pickActiveChapter,
  withLiveChapter,
  type Book,
  type BookItem,
  type DailyCount,
  type LibrarySnapshot,
} from '../records';

export const JOURNAL_PREFIX = 'quillborne:journal:';

/** A field's value before and after this page changed it; null stands for a field that is not there. */
export type FieldChange = [unknown, unknown];
export type FieldChanges = Record<string, FieldChange>;

/** What this page changed in a book the database holds, besides its texts. */
export interface BookChange {
  id: string;
  /** The book's own fields (all but `items`). */
  fields?: FieldChanges;
  /** The ids of its items in order, before and after, when the list changed. */
  order?: [string[], string[]];
  /** Items whose fields other than the text, its time and the versions changed. */
  items?: { id: string; fields: FieldChanges }[];
}

export interface Journal {
  /** The library the changes belong to (its first-layout key). */
  key: string;
  t: number;
  /** Books that the database did not hold yet, whole but without versions. */
  books: Book[];
  /** Changed or new items of stored books, without versions. */
  items: { book: string; item: BookItem }[];
  /**
   * The stored revision the changes were made over; absent in journals of older pages, and when the
   * page never read what is stored.
   */
  rev?: number;
  /** The library's own fields: `activeBookId`, `settings`, `daily`, `deletedBooks`, `driveTrash`. */
  library?: FieldChanges;
  /** Other changes of books the database holds. */
  changes?: BookChange[];
  /** Books the page deleted for good. */
  gone?: string[];
}

export type JournalStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

const bare = (item: BookItem): BookItem => ({ ...item, versions: [] });

/** Two field values compared by value: only small records and lists come here, never texts or versions. */
function same(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined || a === null || b === null) return false;
  if (typeof a !== 'object' || typeof b !== 'object') return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The fields of `after` that differ from `before`, `skip` left out; null for none. */
function fieldChanges(before: object, after: object, skip: readonly string[]): FieldChanges | null {
  const was = before as Record<string, unknown>;
  const now = after as Record<string, unknown>;
  let changes: FieldChanges | null = null;
  for (const field of new Set([...Object.keys(was), ...Object.keys(now)])) {
    if (skip.includes(field) || same(was[field], now[field])) continue;
    changes ??= {};
    changes[field] = [was[field] ?? null, now[field] ?? null];
  }
  return changes;
}

const BOOK_SKIP = ['id', 'items'];
const ITEM_SKIP = ['id', 'body', 'updated', 'versions'];
const LIBRARY_FIELDS = ['activeBookId', 'settings', 'daily', 'deletedBooks', 'driveTrash'] as const;

/** The changes of `now` over `base`, the library as the database holds it (null: unknown, so everything). */
export function journalOf(
  key: string,
  base: LibrarySnapshot | null,
  now: LibrarySnapshot,
  t: number,
  rev?: number,
): Journal {
  const before = new Map(base?.books.map((book) => [book.id, book]));
  const journal: Journal = { key, t, books: [], items: [] };
  if (base !== null && rev !== undefined) journal.rev = rev;
  const changes: BookChange[] = [];
  for (const book of now.books) {
    const old = before.get(book.id);
    if (old === book) continue;
    if (old === undefined) {
      journal.books.push({ ...book, items: book.items.map(bare) });
      continue;
    }
    const change: BookChange = { id: book.id };
    const fields = fieldChanges(old, book, BOOK_SKIP);
    if (fields) change.fields = fields;
    if (old.items !== book.items) {
      const oldItems = new Map(old.items.map((item) => [item.id, item]));
      const itemChanges: { id: string; fields: FieldChanges }[] = [];
      for (const item of book.items) {
        const was = oldItems.get(item.id);
        if (was === item) continue;
        if (was === undefined || was.body !== item.body)
          journal.items.push({ book: book.id, item: bare(item) });
        const changed = was === undefined ? null : fieldChanges(was, item, ITEM_SKIP);
        if (changed) itemChanges.push({ id: item.id, fields: changed });
      }
      if (itemChanges.length > 0) change.items = itemChanges;
      const ids = (items: readonly BookItem[]) => items.map((item) => item.id);
      const order = [ids(old.items), ids(book.items)] as [string[], string[]];
      if (!same(order[0], order[1])) change.order = order;
    }
    if (change.fields || change.items || change.order) changes.push(change);
  }
  if (changes.length > 0) journal.changes = changes;
  if (base !== null) {
    const kept = new Set(now.books.map((book) => book.id));
    const gone = base.books.filter((book) => !kept.has(book.id)).map((book) => book.id);
    if (gone.length > 0) journal.gone = gone;
    const library: FieldChanges = {};
    for (const field of LIBRARY_FIELDS) {
      if (!same(base[field], now[field])) library[field] = [base[field], now[field]];
    }
    if (Object.keys(library).length > 0) journal.library = library;
  }
  return journal;
}

/** Whether a journal holds anything to keep. */
export function journalHoldsChanges(journal: Journal): boolean {
  return (
    journal.books.length > 0 ||
    journal.items.length > 0 ||
    (journal.changes?.length ?? 0) > 0 ||
    (journal.gone?.length ?? 0) > 0 ||
    Object.keys(journal.library ?? {}).length > 0
  );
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

/** `record` with the changed fields set to their new values (null: the field removed). */
function withFields<T extends object>(record: T, fields: FieldChanges, take: (field: string) => boolean): T {
  let next: Record<string, unknown> | null = null;
  for (const [field, [, after]] of Object.entries(fields)) {
    if (!take(field)) continue;
    const current = (next ?? record) as Record<string, unknown>;
    if (same(current[field], after) || (after === null && current[field] === undefined)) continue;
    next ??= { ...(record as Record<string, unknown>) };
    if (after === null) delete next[field];
    else next[field] = after;
  }
  return (next ?? record) as T;
}

/** Whether the stored value is still the one the journal's page changed (null: not there). */
const untouched = (stored: unknown, before: unknown) => same(stored ?? null, before);

/** A book with the journal's other changes on it; `fresh`: nothing was written over the journal's base. */
function replayBookChange(book: Book, change: BookChange, fresh: boolean): Book {
  let next = book;
  if (change.items) {
    const byId = new Map(change.items.map((entry) => [entry.id, entry.fields]));
    let items = next.items;
    items.forEach((item, at) => {
      const fields = byId.get(item.id);
      if (!fields) return;
      const changed = withFields(
        item,
        fields,
        (field) => fresh || untouched(item[field as keyof BookItem], fields[field][0]),
      );
      if (changed === item) return;
      if (items === next.items) items = items.slice();
      items[at] = changed;
    });
    if (items !== next.items) next = { ...next, items };
  }
  if (change.order) {
    const [before, after] = change.order;
    if (
      fresh ||
      same(
        next.items.map((item) => item.id),
        before,
      )
    ) {
      const byId = new Map(next.items.map((item) => [item.id, item]));
      const placed = after.flatMap((id) => byId.get(id) ?? []);
      // Items the page did not know of stay; those it deleted for good go.
      const wasThere = new Set([...before, ...after]);
      const others = next.items.filter((item) => !wasThere.has(item.id));
      const items = withLiveChapter([...placed, ...others]);
      if (
        !same(
          items.map((item) => item.id),
          next.items.map((item) => item.id),
        )
      )
        next = { ...next, items };
    }
  }
  if (change.fields) {
    const fields = change.fields;
    next = withFields(
      next,
      fields,
      (field) =>
        // Where the page was (its open chapter) is its own, whoever wrote since.
        field === 'activeId' || fresh || untouched(next[field as keyof Book], fields[field][0]),
    );
  }
  const activeId = pickActiveChapter(next.items, next.activeId);
  return activeId === next.activeId ? next : { ...next, activeId };
}

/** The words the journal's page added to a count of the same day go on top of the stored count. */
function replayDaily(stored: DailyCount, [before, after]: FieldChange, fresh: boolean): DailyCount {
  const was = before as DailyCount;
  const now = after as DailyCount;
  if (fresh || same(stored, was)) return now;
  if (stored.date !== now.date) return stored.date > now.date ? stored : now;
  const added = now.words - (was.date === now.date ? was.words : 0);
  return { ...stored, words: Math.max(0, stored.words + added) };
}

/** The entries the journal's page added to a queue, after the stored ones. */
function replayQueue(stored: string[], [before, after]: FieldChange): string[] {
  const known = new Set([...(before as string[]), ...stored]);
  const added = (after as string[]).filter((entry) => !known.has(entry));
  return added.length === 0 ? stored : [...stored, ...added];
}

/**
 * `library` with the journals put back where they are newer than what is stored. Texts: a chapter
 * whose stored `updated` is older than the journal's gets the journal's text; items and books the
 * database never received are added. Every other change is taken when nothing was written since
 * the journal's page read the library (`rev`, the stored revision, is the one the journal was made
 * over), and otherwise only where the stored value is still the one that page changed, so that
 * another page's later change of the same field stands; the open book and chapter are the page's
 * own and are always taken, where they still exist. Returns the same library when nothing changed.
 */
export function replayJournals(
  library: LibrarySnapshot,
  journals: readonly Journal[],
  rev?: number,
): LibrarySnapshot {
  let books = library.books;
  let result = library;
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
    const fresh = journal.rev !== undefined && journal.rev === rev;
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
    for (const change of journal.changes ?? [])
      edit(change.id, (book) => replayBookChange(book, change, fresh));
    const gone = new Set(journal.gone ?? []);
    if (gone.size > 0) {
      // A book another page wrote in after this journal was made is kept.
      const goes = (book: Book) =>
        gone.has(book.id) && (fresh || book.items.every((item) => (item.updated ?? 0) <= journal.t));
      if (books.some(goes)) books = books.filter((book) => !goes(book));
      if (result.activeBookId !== null && !books.some((book) => book.id === result.activeBookId)) {
        result = { ...result, activeBookId: null };
      }
    }
    const fields = journal.library ?? {};
    let next: LibrarySnapshot = result;
    if (fields.settings && (fresh || untouched(next.settings, fields.settings[0]))) {
      next = { ...next, settings: { ...next.settings, ...(fields.settings[1] as object) } };
    }
    if (fields.daily) {
      const daily = replayDaily(next.daily, fields.daily, fresh);
      if (daily !== next.daily) next = { ...next, daily };
    }
    for (const queue of ['deletedBooks', 'driveTrash'] as const) {
      const change = fields[queue];
      if (!change) continue;
      const entries = replayQueue(next[queue], change);
      if (entries !== next[queue]) next = { ...next, [queue]: entries };
    }
    result = next;
    if (fields.activeBookId) {
      const open = fields.activeBookId[1] as string | null;
      if (open === null || books.some((book) => book.id === open)) {
        if (open !== result.activeBookId) result = { ...result, activeBookId: open };
      }
    }
  }
  return books === library.books ? result : { ...result, books };
}
