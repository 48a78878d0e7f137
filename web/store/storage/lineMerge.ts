// Three-way merge of two texts by lines against the text both started from, as version-control
// tools merge files: a run of lines that only one side changed takes that side's lines. A run that
// both sides changed is merged again by words, so that two pages typing in one line (both at the
// chapter's end, say) keep both pages' words; only words that both changed in different ways are
// a conflict.
import { matchSequences } from './alignment';
import { mergeWords } from './wordMerge';

export interface LineMerge {
  /** The merged text; where both sides changed the same words, `theirs` holds them. */
  text: string;
  /** Whether some words were changed differently on both sides. */
  conflict: boolean;
}

const sameLines = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((line, index) => line === b[index]);

/** Lines as one text, each ended by its line break, so that no lines and one empty line differ. */
const joined = (lines: readonly string[]) => lines.map((line) => line + '\n').join('');

/**
 * Merges a run of lines that both sides changed, by words; the run's lines, and whether some
 * words were changed two ways. A merge whose last line would lose its line break (the sides'
 * changes met at one) is taken as a conflict rather than joining two lines.
 */
function mergeRun(was: string[], own: string[], other: string[]): { lines: string[]; conflict: boolean } {
  const merged = mergeWords(joined(was), joined(own), joined(other));
  if (merged.text !== '' && !merged.text.endsWith('\n')) return { lines: other, conflict: true };
  return { lines: merged.text === '' ? [] : merged.text.slice(0, -1).split('\n'), conflict: merged.conflict };
}

/** Merges what `mine` and `theirs` each changed in `base`. */
export function mergeLines(base: string, mine: string, theirs: string): LineMerge {
  if (mine === theirs || theirs === base) return { text: mine, conflict: false };
  if (mine === base) return { text: theirs, conflict: false };
  const o = base.split('\n');
  const a = mine.split('\n');
  const b = theirs.split('\n');
  const inMine = matchSequences(o, a);
  const inTheirs = matchSequences(o, b);
  const out: string[] = [];
  let conflict = false;
  let i = 0;
  let ia = 0;
  let ib = 0;
  while (i <= o.length) {
    // The next base line that both sides kept ends the run of lines that either side changed.
    let k = i;
    while (k < o.length && (inMine[k] < 0 || inTheirs[k] < 0)) k += 1;
    const endA = k < o.length ? inMine[k] : a.length;
    const endB = k < o.length ? inTheirs[k] : b.length;
    const was = o.slice(i, k);
    const own = a.slice(ia, endA);
    const other = b.slice(ib, endB);
    if (sameLines(own, was)) out.push(...other);
    else if (sameLines(other, was) || sameLines(own, other)) out.push(...own);
    else {
      const run = mergeRun(was, own, other);
      out.push(...run.lines);
      conflict ||= run.conflict;
    }
    if (k < o.length) out.push(o[k]);
    i = k + 1;
    ia = endA + 1;
    ib = endB + 1;
  }
  return { text: out.join('\n'), conflict };
}
