// Merging within lines. Two pages that type at one place of a chapter (both at its end, say)
// change the same line; merged by whole lines, one page's words there went to a conflict copy on
// every save. Merged by words, both pages' insertions stand in the text, and only words that both
// pages changed, each in its own way, are a conflict. Words rather than single characters: two
// rewrites of one word aligned by their few shared letters gave a mixture of both in the chapter.
import { matchSequences } from './alignment';

/**
 * The units of a merge: a run of letters, marks and digits (a word), or any other single
 * character (a space, a punctuation mark). Chinese and Japanese characters are units of their own,
 * since those languages do not put spaces between words.
 */
const UNIT = /(?:(?![\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}])[\p{L}\p{M}\p{N}\p{Pc}])+|[^]/gu;

export function units(text: string): string[] {
  return text.match(UNIT) ?? [];
}

/**
 * Beyond this many units on a side, a stretch that both pages changed is not aligned by words
 * (the aligner's time grows with its length times the differences): it counts as a conflict, as it
 * did when lines were the finest unit.
 */
const MAX_UNITS = 50_000;

/** One change of a text: the code units [from, to) of the old text replaced by `insert`. */
export interface TextChange {
  from: number;
  to: number;
  insert: string;
}

export interface WordMerge {
  /** The merged text; where both sides changed the same words, `theirs` holds them. */
  text: string;
  /** Whether some words were changed differently on both sides. */
  conflict: boolean;
}

/** A side's change: the units [from, to) of the base replaced by `insert`. */
interface Edit {
  from: number;
  to: number;
  insert: string;
  /** 0 for the stored text, 1 for this page's: the stored one's insertion comes first. */
  side: 0 | 1;
}

/** The changes that turn `base` into `text`, given the alignment of the one with the other. */
function editsOf(base: readonly string[], text: readonly string[], match: Int32Array, side: 0 | 1): Edit[] {
  const edits: Edit[] = [];
  let from = 0;
  let at = 0;
  for (let i = 0; i <= base.length; i += 1) {
    const kept = i < base.length ? match[i] : text.length;
    if (kept < 0) continue;
    if (from < i || at < kept) edits.push({ from, to: i, insert: text.slice(at, kept).join(''), side });
    from = i + 1;
    at = kept + 1;
  }
  return edits;
}

const isInsertion = (edit: Edit) => edit.from === edit.to;
const sameEdit = (a: Edit, b: Edit) => a.from === b.from && a.to === b.to && a.insert === b.insert;

/**
 * A space typed behind a space that is already there, read as typed before it: a page's caret stays
 * before the other page's text that comes in right at it, so what it types next stands before that
 * text. Read as typed after it, the other page's word written behind the same space came before
 * this page's space, and the word this page went on typing there was joined to it ("b1qa1q").
 */
const blankInsertion = (edit: Edit) => isInsertion(edit) && !/\S/u.test(edit.insert);

/**
 * Merges what `mine` and `theirs` each changed in `base`, word by word. Insertions of
 * both at one place are both kept, the stored text's (`theirs`) first, so that the order does not
 * change once it is written; an insertion next to the other side's deletion is kept beside it; the
 * same change on both sides is made once, and deletions that overlap delete what either deleted.
 * Words that both changed in different ways take `theirs` and count as a conflict; the caller
 * keeps this page's whole text elsewhere.
 */
export function mergeWords(base: string, mine: string, theirs: string): WordMerge {
  if (mine === theirs || theirs === base) return { text: mine, conflict: false };
  if (mine === base) return { text: theirs, conflict: false };
  const o = units(base);
  const a = units(mine);
  const b = units(theirs);
  if (Math.max(o.length, a.length, b.length) > MAX_UNITS) return { text: theirs, conflict: true };
  const edits = [
    ...spacesFirst(editsOf(o, b, matchSequences(o, b), 0), o, blankInsertion),
    ...spacesFirst(editsOf(o, a, matchSequences(o, a), 1), o, blankInsertion),
  ].sort(
    (x, y) =>
      x.from - y.from || Number(isInsertion(y)) - Number(isInsertion(x)) || x.side - y.side || x.to - y.to,
  );

  const out: string[] = [];
  let conflict = false;
  let pos = 0;
  let lastInsertion: Edit | null = null;
  const apply = (edit: Edit) => {
    out.push(o.slice(pos, edit.from).join(''), edit.insert);
    pos = edit.to;
  };
  let i = 0;
  while (i < edits.length) {
    const pair = insertionsAtOnePlace(edits, i);
    if (pair) {
      out.push(o.slice(pos, pair[0].from).join(''));
      pos = pair[0].from;
      const before = out.length > 0 ? lastOf(out) : '';
      out.push(...unglued(before, pair[0].insert, pair[1].insert, o[pos] ?? ''));
      lastInsertion = null;
      i += 2;
      continue;
    }
    // A cluster: edits whose base words overlap, or an insertion inside another's stretch.
    // Edits that only touch (an insertion at the edge of a deleted stretch) stand apart.
    const cluster = [edits[i]];
    let end = edits[i].to;
    let j = i + 1;
    while (j < edits.length && (edits[j].from < end || meetsRewrite(cluster, edits[j], o))) {
      cluster.push(edits[j]);
      end = Math.max(end, edits[j].to);
      j += 1;
    }
    i = j;
    const [first] = cluster;
    if (cluster.length === 1) {
      // Both sides inserting the very same text at one place made one change, not two.
      const repeated =
        isInsertion(first) &&
        lastInsertion !== null &&
        lastInsertion.side !== first.side &&
        sameEdit(lastInsertion, first);
      if (!repeated) apply(first);
      lastInsertion = isInsertion(first) ? first : null;
      continue;
    }
    lastInsertion = null;
    if (cluster.length === 2 && sameEdit(cluster[0], cluster[1])) {
      apply(first);
    } else if (cluster.every((edit) => edit.insert === '')) {
      apply({ from: first.from, to: end, insert: '', side: 0 });
    } else {
      // The same words changed two ways: the stored text's version of the stretch stays.
      for (const edit of cluster) if (edit.side === 0) apply(edit);
      out.push(o.slice(pos, end).join(''));
      pos = end;
      conflict = true;
    }
  }
  out.push(o.slice(pos).join(''));
  return { text: out.join(''), conflict };
}

/**
 * Whether `text` only goes on from `old` or is `old` cut short: a word still being typed, or
 * taken back with the last keys.
 */
const typedOn = (old: string, text: string) =>
  text.startsWith(old) || old.startsWith(text) || text.endsWith(old) || old.endsWith(text);

/** An edit that puts other words in place of words of the base (a selection typed over). */
const rewrites = (edit: Edit, base: readonly string[]) =>
  !isInsertion(edit) && edit.insert !== '' && !typedOn(base.slice(edit.from, edit.to).join(''), edit.insert);

/**
 * Whether `next` is an insertion at an edge of the other side's rewrite in `cluster`, or such a
 * rewrite beginning where the other side inserted: words typed on at a stretch that the other page
 * typed over are not kept beside its new words, as if written for them, but make a conflict.
 */
function meetsRewrite(cluster: readonly Edit[], next: Edit, base: readonly string[]): boolean {
  return cluster.some(
    (edit) =>
      edit.side !== next.side &&
      ((isInsertion(next) && rewrites(edit, base) && (next.from === edit.to || next.from === edit.from)) ||
        (isInsertion(edit) && rewrites(next, base) && edit.from === next.from)),
  );
}

/**
 * The stored side's insertion and this page's at one place, each a cluster of its own (nothing of
 * either side changes the words around that place), or null.
 */
function insertionsAtOnePlace(edits: readonly Edit[], at: number): [Edit, Edit] | null {
  const [first, second] = [edits[at], edits[at + 1]];
  if (!first || !second || !isInsertion(first) || !isInsertion(second)) return null;
  if (first.from !== second.from || first.side === second.side) return null;
  // The very same words inserted on both sides are one change, made once; but two pages that each
  // typed a space there typed two, each before a word of its own.
  if (first.insert === second.insert && /\S/u.test(first.insert)) return null;
  return [first, second];
}

const WORD_CHARACTER = /^[\p{L}\p{M}\p{N}\p{Pc}]$/u;
const isWordCharacter = (character: string | undefined) =>
  character !== undefined && WORD_CHARACTER.test(character);
/** Whether `right` written after `left` joins a word of the one to a word of the other. */
const glues = (left: string, right: string) =>
  isWordCharacter(Array.from(left.slice(-2)).pop()) && isWordCharacter(Array.from(right.slice(0, 2))[0]);

/** The last non-empty piece of the merged text so far. */
function lastOf(out: readonly string[]): string {
  for (let at = out.length - 1; at >= 0; at -= 1) if (out[at] !== '') return out[at];
  return '';
}

const endsInSpace = (text: string) => /[^\S\n]$/u.test(text);

/**
 * Two insertions at one place: `stored` first when that keeps every word whole, else the order,
 * or a space between them, that does. A page that typed a space and wrote it, then the word after
 * it, inserts just the word behind that space; the other page's " word" put first glued the two
 * words into one ("a1qb2q"). And an insertion that ends with a space (a page that has begun its
 * next word) is not followed by the other's word still being typed: that page's caret stays behind
 * its space, before the word, and its next key would join its word to the other's.
 */
function unglued(before: string, stored: string, own: string, after: string): string[] {
  const cost = (first: string, second: string, apart: boolean) => {
    const between = apart ? ' ' : '';
    const joins: [string, string][] = [
      [before, first],
      [first, between + second],
      [second, after],
    ];
    const glued = joins.filter(([left, right]) => glues(left, right)).length;
    const open = !apart && endsInSpace(first) && glues('a', second) && !endsInSpace(second) ? 1 : 0;
    return glued + open;
  };
  const orders: [string, string, boolean][] = [
    [stored, own, false],
    [own, stored, false],
    [stored, own, true],
    [own, stored, true],
  ];
  let best = orders[0];
  for (const order of orders) if (cost(...order) < cost(...best)) best = order;
  const [first, second, apart] = best;
  return apart ? [first, ' ', second] : [first, second];
}

/** The length, in code units, up to which a differing middle is aligned by words. */
const MAX_DIFF_UNITS = 20_000;

/** Whether the code unit at `at` is the second half of a character written as two. */
const splitsPair = (text: string, at: number) =>
  at > 0 &&
  at < text.length &&
  (text.charCodeAt(at) & 0xfc00) === 0xdc00 &&
  (text.charCodeAt(at - 1) & 0xfc00) === 0xd800;

/**
 * The changes, in code units of `before`, that turn it into `after`, each as small as the words
 * allow: an editor that takes them keeps its caret and selection beside the words they were
 * beside, where one change over the whole differing stretch moved a caret inside it to the
 * stretch's start, and the next key glued a word onto another. A long differing middle is one
 * change.
 */
export function textChanges(before: string, after: string): TextChange[] {
  if (before === after) return [];
  const shorter = Math.min(before.length, after.length);
  let head = 0;
  while (head < shorter && before.charCodeAt(head) === after.charCodeAt(head)) head += 1;
  if (splitsPair(before, head) || splitsPair(after, head)) head -= 1;
  // Spaces that both share before the first difference stay in reach, so that a change can be
  // moved to begin with one.
  while (head > 0 && /\s/u.test(before[head - 1])) head -= 1;
  let tail = 0;
  while (
    tail < shorter - head &&
    before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)
  ) {
    tail += 1;
  }
  if (splitsPair(before, before.length - tail) || splitsPair(after, after.length - tail)) tail -= 1;
  const oldMiddle = before.slice(head, before.length - tail);
  const newMiddle = after.slice(head, after.length - tail);
  if (oldMiddle === '' || newMiddle === '' || Math.max(oldMiddle.length, newMiddle.length) > MAX_DIFF_UNITS) {
    return [{ from: head, to: before.length - tail, insert: newMiddle }];
  }
  const o = units(oldMiddle);
  const n = units(newMiddle);
  // Code-unit offsets of each unit of the old middle, and one past its end.
  const offsets = new Int32Array(o.length + 1);
  for (let at = 0; at < o.length; at += 1) offsets[at + 1] = offsets[at] + o[at].length;
  return spacesFirst(editsOf(o, n, matchSequences(o, n), 0), o).map((edit) => ({
    from: head + offsets[edit.from],
    to: head + offsets[edit.to],
    insert: edit.insert,
  }));
}

/**
 * A side's edits, in order, each that `movable` picks moved to begin with the equal space before
 * it (`leadingSpace`).
 */
function spacesFirst(
  edits: readonly Edit[],
  base: readonly string[],
  movable: (edit: Edit) => boolean = () => true,
): Edit[] {
  let kept = 0;
  return edits.map((found) => {
    const edit = movable(found) ? leadingSpace(found, base, kept) : found;
    kept = edit.to;
    return edit;
  });
}

const isSpace = (unit: string | undefined) => unit !== undefined && /^\s$/u.test(unit);

/**
 * A pure insertion or deletion that ends with a space, moved to begin with the equal space before
 * it: " a3 a4" rather than "a3 a4 ". A caret at the end of a word taken out then stays at the end
 * of the word before, and the next key does not glue a word onto the one after. Never moved
 * before `kept`, where the change before it ends.
 */
function leadingSpace(edit: Edit, base: readonly string[], kept: number): Edit {
  const deletion = edit.insert === '';
  if (!deletion && edit.from !== edit.to) return edit;
  let { from, to } = edit;
  let inserted = deletion ? [] : units(edit.insert);
  while (from > kept) {
    const last = deletion ? base[to - 1] : inserted[inserted.length - 1];
    if (!isSpace(last) || base[from - 1] !== last) break;
    if (!deletion) inserted = [last, ...inserted.slice(0, -1)];
    from -= 1;
    to -= 1;
  }
  return { ...edit, from, to, insert: inserted.join('') };
}
