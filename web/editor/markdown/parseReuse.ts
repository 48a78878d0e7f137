// After an edit the Markdown parser may reuse the blocks of its earlier tree
// that lie before the edit. On its own it trusts that tree only up to the last
// blank line before the edit, so in a long quote or a text without blank lines
// every key read the whole stretch again from its start. This wrapper hands
// the parser each such stretch of old tree cut at the line break that starts
// the last whole line before the edit, and marks it as closed there.
//
// Why that line break is safe: the parser decides where a block ends while it
// reads the line after it (a blank line, a line without the quote's ">", an
// underline that makes a heading, a line that starts a list or a fence), and
// the line after that only for a table (a row with "|" ends the paragraph
// above it when the next line is the table's delimiter row). The limits in
// parseLimits.ts decide the same way: a piece of a long paragraph or of too-deep
// lines ends by the next line's text and the piece's own length. A block that ends
// before the last whole unchanged line was therefore decided by text the edit
// did not touch, unless that line holds a "|", in which case the cut moves one
// line further back. Blocks whose end is only known at a later non-blank line
// (lists, list items, indented code) are never the last ones reused: the
// parser's own reuse refuses to stop after them. The cut is made in the
// unchanged text alone and needs nothing from the old tree.
import { Parser, TreeFragment, type Input, type PartialParse } from '@lezer/common';

/** How far back from an edit the search for line breaks starts; it widens as needed. */
const FIRST_SCAN = 4_096;

/**
 * The position up to which `fragment`'s blocks stay valid whatever follows its end: the line
 * break before its last whole line (one line earlier when that line holds a "|"), or `null`
 * when the fragment holds no such line break and so has nothing safe to offer.
 */
export function safeFragmentEnd(input: Input, fragment: TreeFragment): number | null {
  const { from, to } = fragment;
  for (let width = FIRST_SCAN; ; width *= 2) {
    const start = Math.max(from, to - width);
    const text = input.read(start, to);
    // The last line break ends the last whole line; the one before it starts that line.
    const last = text.lastIndexOf('\n');
    let cut = last > 0 ? text.lastIndexOf('\n', last - 1) : -1;
    if (cut >= 0 && text.lastIndexOf('|', last) > cut) cut = cut > 0 ? text.lastIndexOf('\n', cut - 1) : -1;
    if (cut >= 0) return start + cut > from ? start + cut : null;
    if (start === from) return null;
  }
}

/**
 * The fragments with each one that ends at an edit (or an unfinished parse) cut back to where it
 * is safe. One without a whole line is left out: the parser could take nothing from it, and would
 * search all of it for a blank line (a megabyte for a single long line) on every key.
 */
export function cutAtSafeEnds(input: Input, fragments: readonly TreeFragment[]): TreeFragment[] {
  const result: TreeFragment[] = [];
  for (const fragment of fragments) {
    if (!fragment.openEnd) {
      result.push(fragment);
      continue;
    }
    const end = safeFragmentEnd(input, fragment);
    if (end !== null)
      result.push(
        new TreeFragment(fragment.from, end, fragment.tree, fragment.offset, fragment.openStart, false),
      );
  }
  return result;
}

/** A parser that lets `inner` reuse its earlier tree up to the last safe line break before each edit. */
export class ReuseBeforeEdits extends Parser {
  constructor(readonly inner: Parser) {
    super();
  }

  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    return this.inner.startParse(input, cutAtSafeEnds(input, fragments), ranges);
  }
}
