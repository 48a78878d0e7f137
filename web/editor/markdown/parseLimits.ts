// Limits on what the Markdown parser takes on, so that hostile or odd chapter
// text neither takes the editor down nor slows every keystroke.
//
// Depth: the parser and the highlighter walk the syntax tree recursively, so a
// line such as ten thousand "*", a letter and ten thousand "*" (or thousands
// of "> " or "- ") nests deep enough to overflow the engine's stack, and the
// editor then fails on every start. Nesting beyond what any real book uses is
// not parsed: such a stretch stays plain text, which bounds the tree's depth.
//
// Size: a paragraph is parsed again as a whole after every change inside it,
// so a paragraph of twenty thousand lines (a pasted text without blank lines,
// a long quote) or a line of a megabyte cost a tenth of a second per key. Long
// paragraphs are cut into pieces the parser can reuse, and inline marks are
// not parsed in a single line longer than any prose line.
import type { BlockContext, Element, LeafBlock, Line, MarkdownConfig, MarkdownParser } from '@lezer/markdown';

/** Block levels (quotes, lists and their items) parsed at most; deeper lines stay plain text. */
export const MAX_BLOCK_DEPTH = 100;
/** Emphasis and bracket levels parsed at most in one paragraph; deeper ones leave it plain text. */
export const MAX_INLINE_NESTING = 100;
/** Characters after which a paragraph ends at the next line break (from half of it on, at a line its text picks). */
export const PARAGRAPH_PIECE = 20_000;
/** Inline text longer than this (only possible as one enormous line) stays plain text. */
export const MAX_INLINE_TEXT = 50_000;

const isSpace = (ch: string | undefined) => ch === undefined || /\s/.test(ch);

/**
 * An upper bound on how deep emphasis, strikethrough and links nest in `text`: the number of
 * opening delimiters still waiting for a closer, per kind (a closer only ever closes its own kind).
 */
export function inlineNesting(text: string): number {
  const open = { '*': 0, _: 0, '~': 0, '[': 0 };
  let waiting = 0;
  let deepest = 0;
  for (let i = 0; i < text.length;) {
    const ch = text[i];
    if (ch === '\\') {
      i += 2;
      continue;
    }
    if (ch === '[' || ch === ']') {
      if (ch === '[') open['[']++;
      else if (open['['] > 0) open['[']--;
      else {
        i++;
        continue;
      }
      waiting += ch === '[' ? 1 : -1;
      deepest = Math.max(deepest, waiting);
      i++;
      continue;
    }
    if (ch !== '*' && ch !== '_' && ch !== '~') {
      i++;
      continue;
    }
    let end = i;
    while (text[end] === ch) end++;
    const run = end - i;
    // Flanking in its loosest form: white space on one side rules out that side only.
    if (!isSpace(text[i - 1])) {
      const closed = Math.min(open[ch], run);
      open[ch] -= closed;
      waiting -= closed;
    }
    if (!isSpace(text[end])) {
      open[ch] += run;
      waiting += run;
      deepest = Math.max(deepest, waiting);
    }
    i = end;
  }
  return deepest;
}

/** Lines after which a long paragraph may end: one in eight, chosen by the line's own text. */
function endsPiece(text: string): boolean {
  let hash = 0;
  for (let i = 0; i < text.length; i++) hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  return (hash & 7) === 0;
}

/**
 * Whether a paragraph piece of `length` characters ends before the line `text`, so that an edit
 * reparses one piece of a long paragraph, not all of it. Once a piece holds half of
 * `PARAGRAPH_PIECE` it ends before a line picked by that line's text, and before any line once it
 * holds all of it. The decision looks only at the piece's own text: a piece after an edit thus
 * ends where it ended before (the parser reuses it whole), and an incremental parse gives the same
 * pieces as a fresh one. Counting positions in the whole text would shift every later boundary
 * with each key typed before it.
 */
function pieceEnds(length: number, text: string): boolean {
  return length >= PARAGRAPH_PIECE / 2 && (length >= PARAGRAPH_PIECE || endsPiece(text));
}

/** Whether the parser's current line goes on inside every open block (quote, list item). */
function continuesAllBlocks(cx: BlockContext, line: Line): boolean {
  // The line's depth is the parser's own count, not part of its typed interface; without it
  // every line is taken on its own.
  const depth = (line as Line & { depth?: number }).depth;
  return typeof depth === 'number' && depth >= cx.depth;
}

/**
 * Once blocks nest too deep, the rest of the line and of the lines after it that stay that deep
 * become one plain paragraph whose content is not parsed (cut into pieces as a long paragraph
 * is). Taking the lines together keeps their many quote marks inside the paragraph, so the
 * innermost quote holds a few pieces instead of every line's marks, which the parser would
 * otherwise gather and rebuild one by one after every key.
 */
function tooDeep(cx: BlockContext, line: Line): boolean {
  if (cx.depth < MAX_BLOCK_DEPTH || line.pos >= line.text.length) return false;
  const from = cx.lineStart + line.pos;
  let to = cx.lineStart + line.text.length;
  const marks: Element[] = [];
  while (
    cx.nextLine() &&
    line.pos < line.text.length &&
    continuesAllBlocks(cx, line) &&
    !pieceEnds(to - from, line.text)
  ) {
    marks.push(...line.markers);
    to = cx.lineStart + line.text.length;
  }
  cx.addElement(cx.elt('Paragraph', from, to, marks));
  return true;
}

/** Ends a long paragraph at a line break (see `pieceEnds`). */
function longParagraph(_cx: BlockContext, line: Line, leaf: LeafBlock): boolean {
  return pieceEnds(leaf.content.length, line.text);
}

/** The block-level limits: the depth guard runs before every other block parser. */
export const blockLimits: MarkdownConfig = {
  parseBlock: [{ name: 'ParseLimits', parse: tooDeep, endLeaf: longParagraph, before: 'IndentedCode' }],
};

/**
 * Makes `parser` leave inline text plain when it is too long or nests too deep. Every inline
 * parse (paragraphs, headings, table cells) goes through `parseInline`, so one wrapper covers all.
 */
export function limitInlineParsing(parser: MarkdownParser): MarkdownParser {
  const parseInline = parser.parseInline.bind(parser);
  parser.parseInline = (text, offset) =>
    text.length > MAX_INLINE_TEXT || inlineNesting(text) > MAX_INLINE_NESTING
      ? []
      : parseInline(text, offset);
  return parser;
}
