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
//
// The parser itself takes the reused top-level blocks one at a time and then
// balances the chapter's whole top level anew: in a chapter of 10 MB, a
// hundred thousand blocks on every key. The wrapper therefore takes the
// top-level blocks before and after the edited stretch itself, as whole
// subtrees of the earlier (balanced) tree, by the parser's own rule for where
// reuse may start and stop, and lets the parser read only the stretch between.
import { NodeProp, NodeType, Parser, Tree, TreeFragment, type Input, type PartialParse } from '@lezer/common';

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

/** Top-level blocks that may go on past blank lines, so a reused stretch must not end with one. */
const NOT_LAST = new Set(['CodeBlock', 'ListItem', 'OrderedList', 'BulletList']);

/** A named top-level node of a Document tree with its start in the tree. */
interface Placed {
  node: Tree;
  from: number;
}

const end = (placed: Placed) => placed.from + placed.node.length;

/** The index of the first child of `tree` (placed at `offset`) that ends after `pos`; children are in order and apart. */
function firstChildEndingAfter(tree: Tree, pos: number, offset: number): number {
  const { children, positions } = tree;
  let lo = 0;
  let hi = children.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offset + positions[mid] + children[mid].length <= pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The first named top-level node of `tree` (descending through the anonymous nodes that balance
 * it) ending after `pos`, or null; also null when a child is not a whole tree, which no Document
 * this parser builds holds.
 */
function firstEndingAfter(tree: Tree, pos: number, offset = 0): Placed | null {
  const { children, positions } = tree;
  for (let i = firstChildEndingAfter(tree, pos, offset); i < children.length; i++) {
    const child = children[i];
    if (!(child instanceof Tree)) return null;
    const from = offset + positions[i];
    if (!child.type.isAnonymous) return { node: child, from };
    const inside = firstEndingAfter(child, pos, from);
    if (inside) return inside;
  }
  return null;
}

/**
 * The last named top-level node of `tree` that ends at or before `limit`, starts at or after
 * `floor` and after which the parser may stop reusing (a block that cannot go on past a blank
 * line), or null.
 */
function lastStoppable(tree: Tree, limit: number, floor: number, offset = 0): Placed | null {
  const { children, positions } = tree;
  // The last child that starts before limit.
  let lo = 0;
  let hi = children.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (offset + positions[mid] < limit) lo = mid + 1;
    else hi = mid;
  }
  for (let i = lo - 1; i >= 0; i--) {
    const child = children[i];
    const from = offset + positions[i];
    if (from + child.length <= floor || !(child instanceof Tree)) return null;
    if (child.type.isAnonymous) {
      const inside = lastStoppable(child, limit, floor, from);
      if (inside) return inside;
    } else if (
      from >= floor &&
      from + child.length <= limit &&
      child.type.is('Block') &&
      !NOT_LAST.has(child.type.name)
    )
      return { node: child, from };
  }
  return null;
}

/**
 * Adds the top-level subtrees of `tree` that make up exactly `from`..`to` (both the edges of named
 * top-level nodes) to `children`, moved by `shift`: whole anonymous nodes where they fit, so a
 * long stretch takes a few subtrees, not every block in it.
 */
function collect(
  tree: Tree,
  from: number,
  to: number,
  shift: number,
  children: Tree[],
  positions: number[],
  offset = 0,
) {
  const { children: kids, positions: at } = tree;
  for (let i = firstChildEndingAfter(tree, from, offset); i < kids.length; i++) {
    const child = kids[i] as Tree;
    const start = offset + at[i];
    if (start >= to) break;
    if (start >= from && start + child.length <= to) {
      children.push(child);
      positions.push(start + shift);
    } else collect(child, from, to, shift, children, positions, start);
  }
}

const isBlank = (text: string) => /^[ \t\r\n]*$/.test(text);

/** What the wrapper needs to know of the inner parser's trees, taken from a parse of a tiny text. */
interface DocumentShape {
  type: NodeType;
  /** The context hash the parser gives every top-level node, which its own reuse checks. */
  hash: number;
}

/**
 * A parse that takes the top-level blocks of earlier trees by whole subtrees, where the inner
 * parser itself would take them one block at a time, and lets the inner parser read only the
 * stretches between: from the last reusable block before an edit to the first line after it where
 * the earlier tree's blocks can be taken again. The rule for when blocks can be taken is the inner
 * parser's own (a line start outside every block, an earlier top-level block starting on it with
 * nothing but blank lines before, a stretch inside one fragment ending in a block that cannot go on
 * past a blank line), so the tree is the one the inner parser builds, cut into other anonymous
 * balancing nodes.
 */
class SplicedParse implements PartialParse {
  stoppedAt: number | null = null;
  /** Where the next stretch starts: a line start with no block open. */
  private pos = 0;
  private readonly children: Tree[] = [];
  private readonly positions: number[] = [];
  /** The inner parse of the stretch being read, and where that stretch starts. */
  private inner: PartialParse | null = null;
  private innerFrom = 0;
  /** The first fragment that may hold `pos` (positions only grow). */
  private fragmentI = 0;
  /** The tree once the parse is done: asked again, it gives the same. */
  private done: Tree | null = null;

  constructor(
    private readonly parser: Parser,
    private readonly shape: DocumentShape,
    private readonly input: Input,
    private readonly fragments: readonly TreeFragment[],
  ) {}

  get parsedPos() {
    return this.inner ? this.inner.parsedPos : this.pos;
  }

  stopAt(pos: number) {
    if (this.stoppedAt !== null && this.stoppedAt < pos) throw new RangeError("Can't move stoppedAt forward");
    this.stoppedAt = pos;
    this.inner?.stopAt(pos);
  }

  advance(): Tree | null {
    if (this.done) return this.done;
    const length = this.input.length;
    if (this.inner) {
      const inner = this.inner;
      const done = inner.advance();
      if (done) {
        this.inner = null;
        if (this.innerFrom === 0 && !this.children.length) return (this.done = done);
        this.addStretch(done);
        return this.finish(this.innerFrom + done.length);
      }
      // Between two steps with no block open, the inner parser would try the earlier tree at its
      // next line: take it from there, all of it that can be taken.
      const at = inner.parsedPos;
      const depth = (inner as PartialParse & { depth?: number }).depth;
      if (
        depth === 1 &&
        at > this.innerFrom &&
        (this.stoppedAt === null || at <= this.stoppedAt) &&
        this.reusable(at)
      ) {
        inner.stopAt(at - 1);
        let tree: Tree | null = null;
        while (!tree) tree = inner.advance();
        this.inner = null;
        this.addStretch(tree);
        this.pos = at;
      }
      return null;
    }
    if (this.pos >= length || (this.stoppedAt !== null && this.pos > this.stoppedAt))
      return this.finish(this.pos);
    const taken = this.take(this.pos);
    if (taken !== null) {
      if (taken >= length) return this.finish(length);
      this.pos = taken + 1;
      return null;
    }
    this.innerFrom = this.pos;
    this.inner = this.parser.startParse(this.input, this.innerFragments(this.pos), [
      { from: this.pos, to: length },
    ]);
    if (this.stoppedAt !== null) this.inner.stopAt(this.stoppedAt);
    return null;
  }

  /** The fragment that the inner parser would try at `pos`, or null. */
  private fragmentAt(pos: number): TreeFragment | null {
    while (this.fragmentI < this.fragments.length && this.fragments[this.fragmentI].to <= pos)
      this.fragmentI++;
    const fragment = this.fragments[this.fragmentI];
    return fragment && fragment.from <= (pos ? pos - 1 : 0) && fragment.tree.type === this.shape.type
      ? fragment
      : null;
  }

  /** The earlier tree's blocks that can be taken at `pos`: the fragment, first and last block. */
  private reusable(pos: number): { fragment: TreeFragment; first: Placed; last: Placed } | null {
    const fragment = this.fragmentAt(pos);
    if (!fragment) return null;
    const { tree, offset } = fragment;
    const first = firstEndingAfter(tree, pos + offset);
    const limit = Math.min(fragment.to, this.input.length) + offset;
    if (!first || first.from < pos + offset || end(first) > limit) return null;
    if (first.node.prop(NodeProp.contextHash) !== this.shape.hash) return null;
    if (!isBlank(this.input.read(pos, first.from - offset))) return null;
    const last = lastStoppable(tree, limit, first.from);
    return last ? { fragment, first, last } : null;
  }

  /** Takes the earlier tree's blocks at `pos` and returns where they end, or null. */
  private take(pos: number): number | null {
    const found = this.reusable(pos);
    if (!found) return null;
    const { fragment, first, last } = found;
    collect(fragment.tree, first.from, end(last), -fragment.offset, this.children, this.positions);
    return end(last) - fragment.offset;
  }

  /**
   * The fragments the inner parser gets for a stretch from `from`: it still reuses blocks inside
   * an earlier quote or list the edit lies in, but ends at the first top-level block after the next
   * edit, so that it never takes the long run of top-level blocks after it one by one: those are
   * this parse's to take, as whole subtrees.
   */
  private innerFragments(from: number): TreeFragment[] {
    const next = this.fragments.find((f) => f.from > from);
    let until = Infinity;
    if (next) {
      const first = firstEndingAfter(next.tree, next.from + next.offset);
      until = first ? Math.min(next.to, end(first) - next.offset) : next.from;
    }
    const result: TreeFragment[] = [];
    for (const f of this.fragments) {
      if (f.to <= from || f.from >= until) continue;
      result.push(f.to <= until ? f : new TreeFragment(f.from, until, f.tree, f.offset, f.openStart, false));
    }
    return result;
  }

  /** Adds the top-level nodes of an inner parse's tree of the stretch from `innerFrom`. */
  private addStretch(tree: Tree) {
    for (let i = 0; i < tree.children.length; i++) {
      this.children.push(tree.children[i] as Tree);
      this.positions.push(tree.positions[i] + this.innerFrom);
    }
  }

  private finish(length: number): Tree {
    const hashProp: [NodeProp<number>, number][] = [[NodeProp.contextHash, this.shape.hash]];
    return (this.done = new Tree(this.shape.type, this.children, this.positions, length).balance({
      makeTree: (children, positions, size) => new Tree(NodeType.none, children, positions, size, hashProp),
    }));
  }
}

/**
 * A parser that lets `inner` reuse its earlier tree up to the last safe line break before each
 * edit, and takes the earlier tree's top-level blocks before and after the edits as whole subtrees,
 * so that a key costs the parse of the edited stretch, not of every block in the chapter.
 */
export class ReuseBeforeEdits extends Parser {
  private shape: DocumentShape | null = null;

  constructor(readonly inner: Parser) {
    super();
  }

  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    const cut = cutAtSafeEnds(input, fragments);
    const shape = (this.shape ??= this.documentShape());
    if (!shape || ranges.length !== 1 || ranges[0].from !== 0 || ranges[0].to !== input.length)
      return this.inner.startParse(input, cut, ranges);
    return new SplicedParse(this.inner, shape, input, cut);
  }

  /** The inner parser's top node type and top-level context hash, or null if it builds no such tree. */
  private documentShape(): DocumentShape | null {
    const tree = this.inner.parse('x');
    const first = tree.children[0];
    const hash = first instanceof Tree ? first.prop(NodeProp.contextHash) : undefined;
    return hash === undefined ? null : { type: tree.type, hash };
  }
}
