// Two pages of one origin (two tabs, a tab and a window) keep one library. When a page finds that
// another one wrote after it last read, it merges instead of writing its older copy over the newer
// one: what this page changed since its base goes on top of what is stored, and where both changed
// the same chapter the two texts are merged by lines, and by words within lines both changed; only
// words that both changed in different ways keep the stored text, with this page's whole text
// beside it as a conflict copy. Where a page is (its open book and chapter) is its own and is never
// taken from another page's write.
import { mergeLines, type LineMerge } from './lineMerge';
import {
  CONFLICT_TITLE,
  isServerDirty,
  isTrashed,
  makeItem,
  pickActiveChapter,
  withLiveChapter,
  type Book,
  type BookItem,
  type LibrarySnapshot,
} from '../records';

/** A chapter whose words both pages changed in different ways, kept beside it as a conflict copy. */
export interface CopiedChapter {
  bookId: string;
  /** The chapter, which holds the merged text. */
  itemId: string;
}

export interface MergeOutcome {
  library: LibrarySnapshot;
  /** The chapters of which a conflict copy was made. */
  copies: CopiedChapter[];
}

const byId = <T extends { id: string }>(records: readonly T[]) => new Map(records.map((r) => [r.id, r]));

/** Whether any chapter text differs: a book another page merely opened is not worth keeping over a deletion. */
function textChanged(before: Book, after: Book): boolean {
  const old = byId(before.items);
  return after.items.some((item) => old.get(item.id)?.body !== item.body);
}

function hasCopyOf(stored: Book, mine: Book, body: string): boolean {
  const isCopy = (item: BookItem) => item.title === CONFLICT_TITLE && item.body === body && !item.trashed;
  return stored.items.some(isCopy) || mine.items.some(isCopy);
}

function conflictCopy(mine: BookItem): BookItem {
  return { ...makeItem('chapter', CONFLICT_TITLE, mine.body), ...(mine.level ? { level: mine.level } : {}) };
}

/** `stored` with every field that this page changed from `base` taken from `mine`. */
function withChangedFields<T extends object>(base: T, mine: T, stored: T, skip: readonly string[] = []): T {
  const merged = { ...stored } as Record<string, unknown>;
  const own = mine as Record<string, unknown>;
  const was = base as Record<string, unknown>;
  for (const field of new Set([...Object.keys(was), ...Object.keys(own)])) {
    if (skip.includes(field) || own[field] === was[field]) continue;
    if (own[field] === undefined) delete merged[field];
    else merged[field] = own[field];
  }
  return merged as T;
}

/**
 * The stored record with this page's text: the other page's changes of the item's other fields hold.
 * Taking this page's whole record put a chapter the other page had moved to the trash back among the
 * live ones, undoing that delete without a word; the trash mark stays, with this page's words in the
 * trashed chapter, where the trash and a restore show them. A text this page typed stays marked as
 * unsent even when the other page's sync sent the older one meanwhile.
 */
function withOwnText(was: BookItem, own: BookItem, theirs: BookItem): BookItem {
  const kept = withChangedFields(was, own, theirs);
  return own.dirty === true && kept.dirty !== true ? { ...kept, dirty: true } : kept;
}

/**
 * What an item held before either page changed it, when this page's base lacks it: both pages took
 * it in (from the account service, say) before either wrote it, so that the stored copy is the other
 * page's and there is no common text to merge against. Taking the stored item then, as for an item
 * only the other page knew, dropped whatever this page had typed in it meanwhile. The texts cannot
 * tell which side changed; the unsent mark can, since an item changed here is marked unsent and one
 * taken from the service is not. Null when both sides changed its text: the two texts are then kept
 * as words changed two ways are.
 */
function assumedBase(own: BookItem, theirs: BookItem): BookItem | null {
  // Nothing changed here: the stored item holds, as it did before.
  if (!isServerDirty(own)) return own;
  // Changed here only: this page's changes go onto the stored item.
  if (!isServerDirty(theirs)) return theirs;
  return own.body === theirs.body ? own : null;
}

function mergeBook(base: Book, mine: Book, stored: Book, copies: CopiedChapter[]): Book {
  const baseItems = byId(base.items);
  const myItems = byId(mine.items);
  const storedIds = new Set(stored.items.map((item) => item.id));
  const items: BookItem[] = [];
  let openCopy: string | null = null;
  /** A chapter whose text both pages changed: the merged text, and this page's beside it on a conflict. */
  const keepBoth = (own: BookItem, theirs: BookItem, merged: LineMerge, was: BookItem) => {
    items.push({ ...withChangedFields(was, own, theirs), body: merged.text });
    // A copy that holds this very text already (this page's earlier merge of the same divergence,
    // come back in the stored library) is not made again.
    if (merged.conflict && !hasCopyOf(stored, mine, own.body)) {
      const copy = conflictCopy(own);
      items.push(copy);
      copies.push({ bookId: stored.id, itemId: theirs.id });
      // This page's open chapter: the writer goes on in the copy, which holds the very text in
      // front of them, so that the keys still to come stay with the words they were typed for
      // rather than landing in the other page's text.
      if (theirs.id === mine.activeId) openCopy = copy.id;
    }
  };
  for (const theirs of stored.items) {
    const own = myItems.get(theirs.id);
    if (own === undefined) {
      // Deleted here: the deletion holds unless the other page changed the text meanwhile.
      const was = baseItems.get(theirs.id);
      if (was === undefined || was.body !== theirs.body) items.push(theirs);
      continue;
    }
    const was = baseItems.get(theirs.id) ?? assumedBase(own, theirs);
    if (own === was) {
      items.push(theirs);
    } else if (was === null) {
      keepBoth(own, theirs, { text: theirs.body, conflict: true }, theirs);
    } else if (own.body === was.body || own.body === theirs.body) {
      // Only the item's other fields changed here (a rename, a move to the trash), or both pages
      // reached the same text: the stored record with this page's field changes.
      items.push(withChangedFields(was, own, theirs));
    } else if (theirs.body === was.body) {
      items.push(withOwnText(was, own, theirs));
    } else {
      keepBoth(own, theirs, mergeLines(was.body, own.body, theirs.body), was);
    }
  }
  // Items this page added, and items it changed that the other page deleted, are kept.
  for (const own of mine.items) {
    if (storedIds.has(own.id)) continue;
    const was = baseItems.get(own.id);
    if (was === undefined || was !== own) items.push(own);
  }
  const merged = withChangedFields(base, mine, stored, ['items', 'activeId']);
  const live = withLiveChapter(items);
  merged.items = live;
  merged.activeId = pickActiveChapter(live, openCopy ?? mine.activeId);
  return merged;
}

/** Whether two records read from storage or built by the store hold the same values. */
function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const one = a as Record<string, unknown>;
  const other = b as Record<string, unknown>;
  const keys = Object.keys(one);
  if (keys.length !== Object.keys(other).length) return false;
  return keys.every((key) => Object.hasOwn(other, key) && sameValue(one[key], other[key]));
}

/**
 * `library` as read from storage, with every book and item that holds what this page already has
 * replaced by this page's own object. Catching up with another page's write then gives new objects
 * only for what that page changed, so that this page's screens, which compare by identity, draw
 * again only that, and its next write plans only that.
 */
export function withUnchanged<T extends Pick<LibrarySnapshot, 'books'>>(
  library: T,
  page: Pick<LibrarySnapshot, 'books'>,
): T {
  const pageBooks = byId(page.books);
  const books = library.books.map((book) => {
    const own = pageBooks.get(book.id);
    if (own === undefined) return book;
    const ownItems = byId(own.items);
    let items = book.items.map((item) => {
      const mine = ownItems.get(item.id);
      return mine !== undefined && sameValue(item, mine) ? mine : item;
    });
    if (items.length === own.items.length && items.every((item, at) => item === own.items[at])) {
      items = own.items;
    }
    const { items: _stored, ...fields } = book;
    const { items: _own, ...ownFields } = own;
    return items === own.items && sameValue(fields, ownFields) ? own : { ...book, items };
  });
  const same = books.length === page.books.length && books.every((book, at) => book === page.books[at]);
  return { ...library, books: same ? page.books : books };
}

/**
 * `library` with this page's place in it: its open book, and the open chapter of every book it
 * knows, wherever that chapter is still live. Unchanged books keep their identity.
 */
export function keepPosition<T extends Pick<LibrarySnapshot, 'books' | 'activeBookId'>>(
  library: T,
  page: Pick<LibrarySnapshot, 'books' | 'activeBookId'>,
): T {
  const pageBooks = byId(page.books);
  let changed = false;
  const books = library.books.map((book) => {
    const own = pageBooks.get(book.id);
    if (own === undefined || own.activeId === book.activeId) return book;
    const activeId = pickActiveChapter(book.items, own.activeId);
    if (activeId === book.activeId) return book;
    changed = true;
    return { ...book, activeId };
  });
  const activeBookId =
    page.activeBookId !== null && books.some((book) => book.id === page.activeBookId)
      ? page.activeBookId
      : null;
  if (!changed && activeBookId === library.activeBookId) return library;
  return { ...library, books: changed ? books : library.books, activeBookId };
}

/** The open chapter of a page, named by its book. */
export interface PageChapter {
  bookId: string;
  itemId: string;
}

/**
 * The chapter `page` showed when `library`, which the page takes in from another page's write, holds
 * it in the trash; null when the page showed none or it is still live. The page then stands in
 * another chapter, and the writer must learn where the one they were in went.
 */
export function openChapterTrashed(
  page: Pick<LibrarySnapshot, 'books' | 'activeBookId'>,
  library: Pick<LibrarySnapshot, 'books'>,
): PageChapter | null {
  const shown = page.books.find((book) => book.id === page.activeBookId);
  const open = shown?.items.find((item) => item.id === shown.activeId);
  if (shown === undefined || open === undefined || open.kind !== 'chapter' || isTrashed(open)) return null;
  const now = library.books.find((book) => book.id === shown.id)?.items.find((item) => item.id === open.id);
  return now !== undefined && isTrashed(now) ? { bookId: shown.id, itemId: open.id } : null;
}

/** Entries this page added to a queue (deleted books, Drive trash) go on after the stored ones. */
function mergeQueue(base: readonly string[], mine: readonly string[], stored: readonly string[]): string[] {
  if (mine === base) return [...stored];
  const known = new Set([...base, ...stored]);
  return [...stored, ...mine.filter((entry) => !known.has(entry))];
}

/**
 * The library to keep when this page changed `base` into `mine` while the database went from `base`
 * to `stored`. Whatever this page did not touch is taken from `stored`, so an idle page never puts
 * back an older text; whatever it did is kept, and no chapter text of either side is dropped.
 */
export function mergeLibraries(
  base: LibrarySnapshot,
  mine: LibrarySnapshot,
  stored: LibrarySnapshot,
): MergeOutcome {
  const copies: CopiedChapter[] = [];
  const baseBooks = byId(base.books);
  const myBooks = byId(mine.books);
  const storedBooks = byId(stored.books);
  const books: Book[] = [];
  // Books made here since the base stand first, as new books do.
  for (const own of mine.books) {
    if (!baseBooks.has(own.id) && !storedBooks.has(own.id)) books.push(own);
  }
  for (const theirs of stored.books) {
    const was = baseBooks.get(theirs.id);
    const own = myBooks.get(theirs.id);
    if (own === undefined) {
      if (was === undefined || textChanged(was, theirs)) books.push(theirs);
      continue;
    }
    if (own === was || own === theirs) books.push(theirs);
    // A book both pages took in since their last common write: each item is merged against what it
    // held before either page changed it (see `assumedBase`); the book's own fields are the stored ones.
    else books.push(mergeBook(was ?? { ...own, items: [] }, own, theirs, copies));
  }
  // A book the other page deleted for good survives when this page changed it.
  for (const own of mine.books) {
    const was = baseBooks.get(own.id);
    if (was !== undefined && was !== own && !storedBooks.has(own.id)) books.push(own);
  }
  const activeBookId =
    mine.activeBookId !== null && books.some((book) => book.id === mine.activeBookId)
      ? mine.activeBookId
      : null;
  return {
    library: {
      books,
      activeBookId,
      settings: mine.settings !== base.settings ? mine.settings : stored.settings,
      daily: mine.daily !== base.daily ? mine.daily : stored.daily,
      deletedBooks: mergeQueue(base.deletedBooks, mine.deletedBooks, stored.deletedBooks),
      owner: stored.owner ?? mine.owner,
      driveTrash: mergeQueue(base.driveTrash, mine.driveTrash, stored.driveTrash),
    },
    copies,
  };
}
