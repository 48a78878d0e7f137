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

function guideSpans(text: string): [number, number][] {
  if (!text.includes('<!--')) return [];
  return Array.from(text.matchAll(guideComment), (match) => [match.index, match.index + match[0].length]);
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
  return beforeWords - wordStarts(before, head, beforeEnd) + wordStarts(after, head, afterEnd);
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
