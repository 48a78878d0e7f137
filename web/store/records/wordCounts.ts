import type { BookItem } from './model';
import { wordCount } from './model';

// Counting a long chapter splits all of it into words, and typing asks for the count of the old
// body, the new body and the status line's body on every keystroke. The counts here give the same
// numbers as `wordCount` while touching only the edited stretch of text, and remember the last
// few texts so the same body is never counted twice.

/** The code units that `\s` matches; nothing outside the Basic Multilingual Plane is one. */
export function isSpaceCode(code: number): boolean {
  if (code < 128) return code === 32 || (code >= 9 && code <= 13);
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// The same comments that `stripGuideComments` removes.
const guideComment = /<!--[\s\S]*?-->\n*/g;

type Span = [number, number];

function guideSpans(text: string): Span[] {
  if (!text.includes('<!--')) return [];
  return Array.from(text.matchAll(guideComment), (match) => [match.index, match.index + match[0].length]);
}

/** Whether a span [start, end) touches the closed range [from, to]. */
const touches = ([start, end]: Span, from: number, to: number) => start <= to && end > from;

/**
 * Words that begin at a position in [from, to] of a text of `length` code units (a word begins
 * after a space or at 0), read from `piece`: the text's stretch that starts at `start` and holds at
 * least [from - 1, to].
 */
function wordStarts(piece: string, start: number, length: number, from: number, to: number): number {
  let count = 0;
  const last = Math.min(to, length - 1);
  for (let i = Math.max(from, 0); i <= last; i++) {
    const code = piece.charCodeAt(i - start);
    if (!isSpaceCode(code) && (i === 0 || isSpaceCode(piece.charCodeAt(i - 1 - start)))) count++;
  }
  return count;
}

// Whole blocks are compared by the engine's own string comparison, far faster than a loop over
// the characters of a long chapter; only the block holding the first difference is walked.
const BLOCK = 512;

/** Length of the common start of `a` and `b`, at most `limit`. */
function commonHead(a: string, b: string, limit: number): number {
  let head = 0;
  while (head + BLOCK <= limit && a.substring(head, head + BLOCK) === b.substring(head, head + BLOCK)) {
    head += BLOCK;
  }
  while (head < limit && a.charCodeAt(head) === b.charCodeAt(head)) head++;
  return head;
}

/** Length of the common end of `a` and `b`, at most `limit`. */
function commonTail(a: string, b: string, limit: number): number {
  let tail = 0;
  while (
    tail + BLOCK <= limit &&
    a.substring(a.length - tail - BLOCK, a.length - tail) ===
      b.substring(b.length - tail - BLOCK, b.length - tail)
  ) {
    tail += BLOCK;
  }
  while (tail < limit && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail++;
  return tail;
}

/**
 * `wordCount(after)`, given `before` and its count: only the stretch between the common start and
 * the common end of the two texts is looked at. Words are the runs of non-space characters left
 * once the guide comments are gone, so an edit that stays clear of every comment changes only the
 * runs that begin inside it or right behind it; an edit next to or inside a comment, which can move
 * where comments begin and end, counts the whole text.
 */
export function wordCountAfterEdit(before: string, beforeWords: number, after: string): number {
  if (before === after) return beforeWords;
  const shorter = Math.min(before.length, after.length);
  const head = commonHead(before, after, shorter);
  const tail = commonTail(before, after, shorter - head);
  const beforeEnd = before.length - tail;
  const afterEnd = after.length - tail;
  const oldSpans = guideSpans(before);
  const newSpans = guideSpans(after);
  if (
    oldSpans.length !== newSpans.length ||
    oldSpans.some((span) => touches(span, head - 1, beforeEnd)) ||
    newSpans.some((span) => touches(span, head - 1, afterEnd))
  ) {
    return wordCount(after);
  }
  return (
    beforeWords -
    wordStarts(before, 0, before.length, head, beforeEnd) +
    wordStarts(after, 0, after.length, head, afterEnd)
  );
}

const remembered: { text: string; words: number }[] = [];
const REMEMBERED = 4;

function remember(text: string, words: number): number {
  remembered.unshift({ text, words });
  remembered.length = Math.min(remembered.length, REMEMBERED);
  return words;
}

/** `wordCount`, remembered for the last few texts counted. */
export function countWords(text: string): number {
  const known = remembered.find((entry) => entry.text === text);
  return known ? known.words : remember(text, wordCount(text));
}

/** The count of an edited text, from the count of the text it replaced. */
export function countWordsAfterEdit(before: string, after: string): number {
  const known = remembered.find((entry) => entry.text === after);
  if (known) return known.words;
  return remember(after, wordCountAfterEdit(before, countWords(before), after));
}

/**
 * Where the editor says a text changed: the stretch [from, toOld) of the old text became
 * [from, toNew) of the new one, and everything outside it is the same. `before` and `after` are the
 * two texts from `from - EDIT_MARGIN` to the stretch's end + `EDIT_MARGIN` (cut at each text's ends),
 * read from the editor's own lines: all a count needs. A long chapter's whole text, which the editor
 * hands out as pieces joined, is then never read (and so never copied) on a keystroke.
 */
export interface TextEdit {
  from: number;
  toOld: number;
  toNew: number;
  before: string;
  after: string;
}

/** A guide comment's delimiter is at most this long, so a stretch this much wider holds any it touches. */
export const EDIT_MARGIN = 4;

/** The stretch of a text of `length` around [from, to) that a `TextEdit` carries. */
export function editWindow(length: number, from: number, to: number): [number, number] {
  return [Math.max(0, from - EDIT_MARGIN), Math.min(length, to + EDIT_MARGIN)];
}

/** Whether `edit` can turn a text of `oldLength` into one of `newLength`; a wrong one is ignored. */
export function editFits(edit: TextEdit, oldLength: number, newLength: number): boolean {
  const [start, oldEnd] = editWindow(oldLength, edit.from, edit.toOld);
  const [, newEnd] = editWindow(newLength, edit.from, edit.toNew);
  return (
    Number.isInteger(edit.from) &&
    edit.from >= 0 &&
    edit.toOld >= edit.from &&
    edit.toNew >= edit.from &&
    edit.toOld <= oldLength &&
    edit.toNew <= newLength &&
    oldLength - edit.toOld === newLength - edit.toNew &&
    edit.before.length === oldEnd - start &&
    edit.after.length === newEnd - start
  );
}

const hasCommentMark = (text: string) => text.includes('<!--') || text.includes('-->');

/** What is known of a text: its length, its count and where its guide comments are. */
export interface TextCount {
  length: number;
  words: number;
  spans: readonly Span[];
}

/**
 * The count of a text that `edit` made from one counted as `old`, read from the edit's stretches
 * alone; null when the edit does not fit, touches a guide comment, or makes or breaks a delimiter
 * (comments may then pair up differently, and the caller counts the whole text).
 */
export function countAfterEdit(old: TextCount, newLength: number, edit: TextEdit): TextCount | null {
  if (!editFits(edit, old.length, newLength)) return null;
  if (hasCommentMark(edit.before) || hasCommentMark(edit.after)) return null;
  if (old.spans.some((span) => touches(span, edit.from - 1, edit.toOld))) return null;
  const [start] = editWindow(old.length, edit.from, edit.toOld);
  const shift = edit.toNew - edit.toOld;
  return {
    length: newLength,
    words:
      old.words -
      wordStarts(edit.before, start, old.length, edit.from, edit.toOld) +
      wordStarts(edit.after, start, newLength, edit.from, edit.toNew),
    // Only the comments behind the edit move: the delimiters pair up as before.
    spans: old.spans.map(([from, to]): Span =>
      from >= edit.toOld ? [from + shift, to + shift] : [from, to],
    ),
  };
}

// A chapter's count per item object: the status line, the contents and the daily count all ask for
// the open chapter's, and the store makes a new item object for every keystroke, whose count is
// worked out from the item before without reading the whole text.
const itemCounts = new WeakMap<BookItem, TextCount>();

function itemCount(item: BookItem): TextCount {
  let known = itemCounts.get(item);
  if (known === undefined) {
    known = { length: item.body.length, words: countWords(item.body), spans: guideSpans(item.body) };
    itemCounts.set(item, known);
  }
  return known;
}

/** `wordCount` of an item's body, remembered for as long as the item object lives. */
export function itemWords(item: BookItem): number {
  return itemCount(item).words;
}

/**
 * Counts `next`, whose body is `item`'s changed by `edit` (when known), from `item`'s count, and
 * remembers the count with `next`; returns the difference in words.
 */
export function countEditedItem(item: BookItem, next: BookItem, edit?: TextEdit): number {
  const old = itemCount(item);
  const known = (edit && countAfterEdit(old, next.body.length, edit)) ?? {
    length: next.body.length,
    words: countWordsAfterEdit(item.body, next.body),
    spans: guideSpans(next.body),
  };
  itemCounts.set(next, known);
  return known.words - old.words;
}

/** Whether an edit puts its stretch back as it stood, leaving the text as it was. */
export function editChangesNothing(edit: TextEdit): boolean {
  return edit.toOld === edit.toNew && edit.before === edit.after;
}
