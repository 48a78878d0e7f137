import { isTrashed, type Book, type BookItem } from '../store';

/**
 * The chapter the running editor goes on writing in after it left the open ones (moved to the
 * trash or deleted by another page or a sync) while the writer's keys were going into it. The store
 * opened another chapter in its stead; the view keeps the editor, and so the word being typed and
 * every key after it, on the chapter the writer was in, until the writer turns to something else.
 */
export interface HeldChapter {
  /** The item the editor writes to. */
  item: string;
  /** The chapter the store opened in its stead. */
  instead: string;
  /** The item as last seen in the book, and its place there: what comes back if it is gone for good. */
  last: BookItem;
  at: number;
}

export interface HoldState {
  held: HeldChapter | null;
  /** The editor's chapter went away while it did not hold the keys: the one shown instead waits for a click. */
  wentAway: boolean;
}

const find = (book: Book, id: string) => {
  const at = book.items.findIndex((item) => item.id === id);
  return at < 0 ? undefined : { item: book.items[at], at };
};

/**
 * What the view shows on a render: `editorItem` is what the running editor writes to, `open` the
 * store's open chapter, `book` the book now and `before` as the last render had it, and `hasKeys`
 * whether the keyboard's focus is in the running editor.
 */
export function holdAfter(
  held: HeldChapter | null,
  editorItem: string,
  open: string,
  book: Book,
  before: Book,
  hasKeys: boolean,
): HoldState {
  if (open === editorItem) return { held: null, wentAway: false };
  const now = find(book, editorItem);
  if (held !== null && held.item === editorItem) {
    // Another chapter opened meanwhile: the writer (or the contents) moved on, and so does the view.
    if (open !== held.instead) return { held: null, wentAway: false };
    return { held: now === undefined ? held : { ...held, last: now.item, at: now.at }, wentAway: false };
  }
  if (now !== undefined && !isTrashed(now.item)) return { held: null, wentAway: false };
  const seen = now ?? find(before, editorItem);
  if (hasKeys && seen !== undefined) {
    return { held: { item: editorItem, instead: open, last: seen.item, at: seen.at }, wentAway: false };
  }
  return { held: null, wentAway: true };
}

/** Whether the held chapter is among the live ones again (restored elsewhere, or put back here). */
export function heldIsLive(held: HeldChapter, book: Book): boolean {
  const item = book.items.find((candidate) => candidate.id === held.item);
  return item !== undefined && !isTrashed(item);
}

/**
 * `book` with the held chapter back where it was, as this page last had it, when another page or a
 * sync deleted it for good while the writer typed on in it: a change to an item deleted elsewhere
 * brings it back, as both merges keep a chapter that one side changed and the other deleted. Its
 * Drive file and narration went with the deletion, and the deletion waiting to go to the account
 * service is withdrawn, so the text goes up as the item's newest change.
 */
export function withHeldBack(book: Book, held: HeldChapter): Book {
  if (book.items.some((item) => item.id === held.item)) return book;
  const { drive: _drive, audio: _audio, ...kept } = held.last;
  const items = [...book.items];
  items.splice(Math.min(held.at, items.length), 0, { ...kept, dirty: true });
  const next: Book = { ...book, items, orderDirty: true };
  if (book.removed) next.removed = book.removed.filter((entry) => entry.id !== held.item);
  return next;
}
