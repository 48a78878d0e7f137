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

/**
 * Where the editor says a text changed: the stretch [from, toOld) of the old text became
 * [from, toNew) of the new one, and everything outside it is the same. The editor knows this for
 * every change; handed along, it spares comparing two long chapters character by character.
 */
export interface TextEdit {
  from: number;
  toOld: number;
  toNew: number;
}

/** Whether an edit is one that can turn `before` into `after`; a stale or wrong one is ignored. */
function fits(edit: TextEdit | undefined, before: string, after: string): edit is TextEdit {
  return (
    edit !== undefined &&
    Number.isInteger(edit.from) &&
    Number.isInteger(edit.toOld) &&
    Number.isInteger(edit.toNew) &&
    edit.from >= 0 &&
    edit.toOld >= edit.from &&
    edit.toNew >= edit.from &&
    edit.toOld <= before.length &&
    edit.toNew <= after.length &&
    before.length - edit.toOld === after.length - edit.toNew
  );
}

const hasCommentMark = (text: string) => text.includes('<!--') || text.includes('-->');

/**
 * The guide comments of `after`, from those of `before`, when the edit neither touches one nor makes
 * or breaks a delimiter (within a delimiter's length of the edit, on either side): the comments then
 * pair up as before and only those behind the edit move. Otherwise null, and the text is searched.
 */
function spansAfterEdit(before: string, spans: readonly Span[], after: string, edit: TextEdit): Span[] | null {
  const near = (text: string, to: number) => text.substring(Math.max(0, edit.from - 3), to + 3);
  if (hasCommentMark(near(before, edit.toOld)) || hasCommentMark(near(after, edit.toNew))) return null;
  if (spans.some((span) => touches(span, edit.from - 1, edit.toOld))) return null;
  const shift = edit.toNew - edit.toOld;
  return spans.map(([start, end]) => (start >= edit.toOld ? [start + shift, end + shift] : [start, end]));
}

/** Whether a span [start, end) touches the closed range [from, to]. */
const touches = ([start, end]: [number, number], from: number, to: number) => start <= to && end > from;

/** Words that begin at a position in [from, to] of `text` (a word begins after a space or at 0). */
function wordStarts(text: string, from: number, to: number): number {
  let count = 0;
  const last = Math.min(to, text.length - 1);
  for (let i = Math.max(from, 0); i <= last; i++) {
    if (!isSpaceCode(text.charCodeAt(i)) && (i === 0 || isSpaceCode(text.charCodeAt(i - 1)))) count++;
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
export function wordCountAfterEdit(
  before: string,
  beforeWords: number,
  after: string,
  edit?: TextEdit,
  known?: { before?: readonly Span[]; after?: (spans: Span[]) => void },
): number {
  if (before === after) return beforeWords;
  let head: number;
  let tail: number;
  if (fits(edit, before, after)) {
    // Any start shorter than the common one, and any end, give the same count: words wholly
    // outside the stretch are the same in both texts.
    head = edit.from;
    tail = before.length - edit.toOld;
  } else {
    const shorter = Math.min(before.length, after.length);
    head = commonHead(before, after, shorter);
    tail = commonTail(before, after, shorter - head);
  }
  const beforeEnd = before.length - tail;
  const afterEnd = after.length - tail;
  const oldSpans = known?.before ?? guideSpans(before);
  const newSpans =
    (known?.before && fits(edit, before, after) ? spansAfterEdit(before, oldSpans, after, edit) : null) ??
    guideSpans(after);
  known?.after?.(newSpans);
  if (
    oldSpans.length !== newSpans.length ||
    oldSpans.some((span) => touches(span, head - 1, beforeEnd)) ||
    newSpans.some((span) => touches(span, head - 1, afterEnd))
  ) {
    return wordCount(after);
  }
  return beforeWords - wordStarts(before, head, beforeEnd) + wordStarts(after, head, afterEnd);
}

// With each text its count and, once known, where its guide comments are, so that the next edit
// need not search the whole chapter for them.
interface Counted {
  text: string;
  words: number;
  spans?: Span[];
}

const remembered: Counted[] = [];
const REMEMBERED = 4;

function remember(entry: Counted): Counted {
  remembered.unshift(entry);
  remembered.length = Math.min(remembered.length, REMEMBERED);
  return entry;
}

function counted(text: string): Counted {
  return remembered.find((entry) => entry.text === text) ?? remember({ text, words: wordCount(text) });
}

/** `wordCount`, remembered for the last few texts counted. */
export function countWords(text: string): number {
  return counted(text).words;
}

/**
 * The count of an edited text, from the count of the text it replaced; `edit`, when given, says
 * where the two differ (it is checked against both lengths and ignored when it cannot be right).
 */
export function countWordsAfterEdit(before: string, after: string, edit?: TextEdit): number {
  const known = remembered.find((entry) => entry.text === after);
  if (known) return known.words;
  const old = counted(before);
  old.spans ??= guideSpans(before);
  const entry: Counted = { text: after, words: 0 };
  entry.words = wordCountAfterEdit(before, old.words, after, edit, {
    before: old.spans,
    after: (spans) => (entry.spans = spans),
  });
  return remember(entry).words;
}
