import {
  CONFLICT_TITLE,
  itemWords,
  displayTitle,
  isNoteOrPlan,
  isPlan,
  isTrashed,
  type Book,
  type BookItem,
} from '../store';

/** How a row of the contents' main list is drawn. */
export type RowKind = 'part' | 'chapter' | 'scene' | 'conflict';

export interface TreeRow {
  item: BookItem;
  kind: RowKind;
  /** 0 to 2: one step inside a part, one more for a scene. */
  depth: number;
  /** A chapter followed directly by a scene can fold its scenes away. */
  hasChildren: boolean;
}

export function isConflictCopy(item: BookItem): boolean {
  return item.kind === 'chapter' && item.title === CONFLICT_TITLE;
}

export function rowKind(item: BookItem): RowKind {
  if (item.kind === 'part') return 'part';
  if (item.level === 2) return 'scene';
  if (isConflictCopy(item)) return 'conflict';
  return 'chapter';
}

/**
 * Lower-cases by the rules of the interface language, so that with Turkish a capital I finds the
 * dotless ı and not i. A code the engine cannot take lower-cases by the default rules.
 */
export function lowerFor(text: string, lang: string): string {
  try {
    return text.toLocaleLowerCase(lang);
  } catch {
    return text.toLowerCase();
  }
}

/** The search field's text as the tree compares it: trimmed and lower-cased. */
export function searchQuery(field: string, lang: string): string {
  return lowerFor(field.trim(), lang);
}

// A search lower-cases every chapter; remembering the result per item object means a keystroke in
// the search field, or in one chapter, lower-cases only what changed.
const lowered = new WeakMap<BookItem, { lang: string; title: string; body: string }>();

function loweredText(item: BookItem, lang: string): { title: string; body: string } {
  const known = lowered.get(item);
  if (known && known.lang === lang) return known;
  const entry = { lang, title: lowerFor(displayTitle(item, ''), lang), body: lowerFor(item.body, lang) };
  lowered.set(item, entry);
  return entry;
}

/** What the tree's lists are worked out from: a book, or only its items (see `keepOutline`). */
export type Outline = Pick<Book, 'items'>;

function live(book: Outline): BookItem[] {
  return book.items.filter((item) => !isTrashed(item));
}

/** The main list's items: live, in book order, without notes and the plan. */
function mainItems(book: Outline): BookItem[] {
  return live(book).filter((item) => !isNoteOrPlan(item));
}

export interface RowQuery {
  collapsed: ReadonlySet<string>;
  /** The search field's text exactly as typed; blanks alone still count as a search. */
  field: string;
  lang: string;
  showCopies: boolean;
}

/**
 * The rows of the main list. Without text in the search field the tree shows the book's structure:
 * folded parts and chapters hide what they hold, conflict copies wait behind their own row. With any
 * text the list is flat, and a non-blank query keeps only the chapters, scenes and copies whose title
 * or text holds it.
 */
export function visibleRows(book: Outline, { collapsed, field, lang, showCopies }: RowQuery): TreeRow[] {
  const items = mainItems(book);
  const searching = field !== '';
  const query = searchQuery(field, lang);
  const rows: TreeRow[] = [];
  let insidePart = false;
  let partCollapsed = false;
  let chapterCollapsed = false;
  let chapterId = '';
  items.forEach((item, index) => {
    const kind = rowKind(item);
    let hidden = false;
    if (kind === 'part') {
      partCollapsed = collapsed.has(item.id);
      insidePart = true;
      chapterCollapsed = false;
    } else {
      if (kind !== 'scene') {
        chapterId = item.id;
        chapterCollapsed = collapsed.has(item.id);
      }
      hidden = partCollapsed || (kind === 'scene' && chapterCollapsed && chapterId !== '');
    }
    const depth = kind === 'part' ? 0 : (insidePart ? 1 : 0) + (kind === 'scene' ? 1 : 0);
    const next = items[index + 1];
    const hasChildren = kind !== 'part' && kind !== 'scene' && next !== undefined && next.level === 2;

    if (searching) {
      if (query !== '') {
        if (kind === 'part') return;
        const text = loweredText(item, lang);
        if (!text.title.includes(query) && !text.body.includes(query)) return;
      }
    } else {
      if (hidden) return;
      if (kind === 'conflict' && !showCopies) return;
    }
    rows.push({ item, kind, depth, hasChildren });
  });
  return rows;
}

/** The notes the notes section lists: all of them, or those whose text holds a non-blank query. */
export function visibleNotes(book: Outline, field: string, lang: string): BookItem[] {
  const query = searchQuery(field, lang);
  return live(book).filter(
    (item) =>
      isNoteOrPlan(item) && !isPlan(item) && (query === '' || loweredText(item, lang).body.includes(query)),
  );
}

/**
 * Chapter numbers, running over the manuscript's chapters proper: parts, scenes, conflict copies,
 * notes and the plan take none, so a note between two chapters leaves them 1 and 2.
 */
export function chapterNumbers(book: Outline): Map<string, number> {
  const numbers = new Map<string, number>();
  for (const item of mainItems(book)) {
    if (rowKind(item) === 'chapter') numbers.set(item.id, numbers.size + 1);
  }
  return numbers;
}

export function conflictCopyCount(book: Outline): number {
  return live(book).filter(isConflictCopy).length;
}

/**
 * Whether the tree draws two states of an item alike, apart from its word count: the same place in
 * the structure, the same shown title (a chapter's comes from its first line) and the same marks.
 * Its text below the first line, its versions and its save marks are not drawn.
 */
export function sameOutline(a: BookItem, b: BookItem): boolean {
  return (
    a === b ||
    (a.id === b.id &&
      a.kind === b.kind &&
      a.title === b.title &&
      a.level === b.level &&
      a.trashed === b.trashed &&
      a.audio === b.audio &&
      displayTitle(a, '') === displayTitle(b, ''))
  );
}

/**
 * The items the tree's structure is drawn from: `previous` itself while every item is drawn alike,
 * else `items`. A keystroke gives the typed chapter a new object and the book a new list, and this
 * keeps the rows, numbers, notes and trash from being worked out and drawn again over the whole
 * book; the typed row's word count follows the store on its own.
 */
export function keepOutline(previous: BookItem[] | null, items: BookItem[]): BookItem[] {
  if (previous === null || previous === items || previous.length !== items.length) return items;
  for (let index = 0; index < items.length; index++) {
    if (!sameOutline(previous[index], items[index])) return items;
  }
  return previous;
}

/**
 * The word counts of one book's rows as the store holds them. The tree draws its rows from items
 * it keeps while only texts change (see `keepOutline`), so each row's count follows the store
 * through this instead: one look per store change finds the items that changed and tells their rows
 * alone, where a selector per row would run hundreds of times on every keystroke.
 */
export class RowWordCounts {
  private items: BookItem[] | null = null;
  private byId = new Map<string, BookItem>();
  private readonly listeners = new Map<string, Set<() => void>>();

  constructor(private readonly bookId: string) {}

  /** Takes the store's books after a change; tells the rows whose item is another object now. */
  update(books: readonly Book[]): void {
    const items = books.find((book) => book.id === this.bookId)?.items ?? null;
    if (items === this.items) return;
    this.items = items;
    const before = this.byId;
    this.byId = new Map(items?.map((item) => [item.id, item]));
    for (const [id, listeners] of this.listeners) {
      if (this.byId.get(id) !== before.get(id)) listeners.forEach((listener) => listener());
    }
  }

  subscribe(id: string, listener: () => void): () => void {
    let listeners = this.listeners.get(id);
    if (!listeners) this.listeners.set(id, (listeners = new Set()));
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
      if (listeners.size === 0) this.listeners.delete(id);
    };
  }

  /** The count of the store's item; the drawn item's while the store does not hold it. */
  words(drawn: BookItem): number {
    return itemWords(this.byId.get(drawn.id) ?? drawn);
  }
}

// Counting a chapter splits it into words; the count is remembered per item object, so a keystroke
// recounts only the chapter typed in (and that from the edit alone), and the book's total is a sum
// of remembered numbers.
export { itemWords };
