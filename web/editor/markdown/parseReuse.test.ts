import { describe, expect, it } from 'vitest';
import { Parser, Tree, TreeFragment, type Input, type PartialParse } from '@lezer/common';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { markdownLanguage } from './markdownSetup';
import { PARAGRAPH_PIECE } from './parseLimits';
import { ReuseBeforeEdits, safeFragmentEnd } from './parseReuse';
import { PARSE_TO_END } from './viewForTest';

/** A small seeded generator, so that a failing case can be run again as it was. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n: number) => Math.floor(next() * n),
    pick: <T>(items: readonly T[]): T => items[Math.floor(next() * items.length)],
  };
}

const words = 'the harbour lay quiet while old boats rocked against the stone and gulls cried'.split(' ');
const sentence = (i: number, n = 6) =>
  Array.from({ length: n }, (_, k) => words[(i * 7 + k * 3) % words.length]).join(' ');
const lines = (count: number, line: (i: number) => string) =>
  Array.from({ length: count }, (_, i) => line(i)).join('\n');

/** Lines a generated chapter is made of: each kind of block that can end or go on at a line break. */
const lineKinds: readonly ((i: number) => string)[] = [
  (i) => sentence(i),
  (i) => `> ${sentence(i)}`,
  () => '>',
  () => '> ',
  () => '',
  (i) => `> > ${sentence(i, 3)}`,
  () => '> >',
  (i) => `> - ${sentence(i, 3)}`,
  (i) => `>   ${sentence(i, 2)}`,
  (i) => `- ${sentence(i, 4)}`,
  (i) => `  ${sentence(i, 2)}`,
  (i) => `1. ${sentence(i, 3)}`,
  (i) => `    code ${i}`,
  () => '---',
  () => '===',
  () => '> ---',
  () => '```',
  () => '> ```',
  (i) => `# ${sentence(i, 2)}`,
  () => '| a | b |',
  () => '|---|---|',
  (i) => `| ${i} | *${i}* |`,
  () => '<div>',
  () => '</div>',
  () => '<!--',
  () => '-->',
  (i) => `[r${i % 3}]: /u${i}`,
  (i) => `**${sentence(i, 2)}** and *${sentence(i + 1, 2)}`,
  (i) => `${'> '.repeat(104)}${sentence(i, 2)}`,
];

function generated(seed: number, count: number): string {
  const rnd = random(seed);
  return lines(count, (i) => rnd.pick(lineKinds)(i));
}

/** A paragraph longer than a piece, so that it is cut, in a quote and without one. */
const longParagraph = (prefix: string) =>
  lines(Math.ceil((PARAGRAPH_PIECE * 2.3) / 40), (i) => `${prefix}${sentence(i, 7)} ${i}`);

const chapters: [string, string][] = [
  ['a quote without quote-blank lines', lines(80, (i) => `> ${sentence(i)}`)],
  [
    'a quote with quote-blank lines',
    lines(80, (i) => (i % 7 === 3 ? '>' : i % 11 === 5 ? '> ' : `> ${sentence(i)}`)),
  ],
  [
    'nested quotes with lazy lines',
    lines(80, (i) => ['> > ', '> ', '> > > ', '', '>'][i % 5] + sentence(i, 3 + (i % 3))),
  ],
  [
    'lists inside quotes',
    lines(
      60,
      (i) => ['> - ', '>   ', '>', '> 1. ', '>     ', '> '][i % 6] + (i % 6 === 2 ? '' : sentence(i, 3)),
    ),
  ],
  [
    'setext headings after quote-blank lines',
    lines(60, (i) => ['> a line', '>', '> ---', 'text', '===', ''][i % 6]),
  ],
  [
    'fences in and out of quotes',
    lines(60, (i) => ['```', sentence(i), '> ```', `> ${sentence(i)}`, '~~~', ''][i % 6]),
  ],
  [
    'tables',
    lines(60, (i) => ['| a | b |', '|---|---|', `| ${i} | x |`, `text ${i} | more`, '', `plain ${i}`][i % 6]),
  ],
  [
    'HTML blocks and link references',
    lines(60, (i) => ['<div>', sentence(i), '</div>', '', '<!--', '> x', '-->', `[r]: /u${i}`][i % 8]),
  ],
  [
    'indented code and lists over blank lines',
    lines(60, (i) => ['- a', '', '  b', '', '    code', '', '', '    more', 'end'][i % 9]),
  ],
  ['quotes nested beyond the depth limit', lines(60, (i) => `${'> '.repeat(98 + (i % 7))}${sentence(i, 2)}`)],
  ['a long paragraph', longParagraph('')],
  ['a long paragraph in a quote', longParagraph('> ')],
  ['a line longer than any paragraph piece', `before\n\n${'a *long* line '.repeat(5_000)}\n> after\n`],
  ...[1, 2, 3, 4, 5, 6].map((seed): [string, string] => [`generated chapter ${seed}`, generated(seed, 160)]),
  // Long enough that the tree's top level is balanced over several levels of anonymous nodes.
  ...[7, 8].map((seed): [string, string] => [`long generated chapter ${seed}`, generated(seed, 1_500)]),
];

/** Text typed or pasted in the tests: each can open, close or join blocks. */
const insertions = [
  '\n',
  '\n\n',
  '>',
  '> ',
  '|',
  '| x |',
  '|---|---|',
  '---',
  '===',
  '```',
  '- ',
  '1. ',
  '    ',
  '<!--',
  '-->',
  '<div>',
  '*',
  'a',
  'word ',
  '[r]: /u',
  '# ',
];

interface Edit {
  from: number;
  to: number;
  insert: string;
}

/** A random edit, mostly at line starts and ends, where blocks begin and end. */
function randomEdit(rnd: ReturnType<typeof random>, doc: string): Edit {
  const breaks: number[] = [];
  for (let i = doc.indexOf('\n'); i >= 0; i = doc.indexOf('\n', i + 1)) breaks.push(i);
  const roll = rnd.next();
  const at =
    roll < 0.3 || !breaks.length ? rnd.int(doc.length + 1) : rnd.pick(breaks) + (roll < 0.65 ? 1 : 0);
  const kind = rnd.next();
  if (kind < 0.6) return { from: at, to: at, insert: rnd.pick(insertions) };
  if (kind < 0.85) return { from: at, to: Math.min(doc.length, at + 1 + rnd.int(8)), insert: '' };
  const end = doc.indexOf('\n', at);
  return { from: at, to: end < 0 ? doc.length : end + 1, insert: rnd.pick(insertions) };
}

const apply = (doc: string, edits: readonly Edit[]) =>
  [...edits].reverse().reduce((text, e) => text.slice(0, e.from) + e.insert + text.slice(e.to), doc);

/** The changed ranges of `edits` (sorted, apart) in the form the parser's fragments take. */
function changedRanges(edits: readonly Edit[]) {
  let shift = 0;
  return edits.map((e) => {
    const range = { fromA: e.from, toA: e.to, fromB: e.from + shift, toB: e.from + shift + e.insert.length };
    shift += e.insert.length - (e.to - e.from);
    return range;
  });
}

/** Every named node with its place, which two trees of the same text must share. */
function nodeList(tree: Tree): string[] {
  const out: string[] = [];
  tree.iterate({ enter: (node) => void out.push(`${node.name} ${node.from}-${node.to}`) });
  return out;
}

/**
 * Where an incremental tree first differs from a fresh one, or null. Cheaper than a deep equality
 * of the two node lists, which cost more than the parse itself on a chapter of fifty thousand
 * characters, and it names the node that differs.
 */
function treeDifference(incremental: Tree, fresh: Tree): string | null {
  const got = nodeList(incremental);
  const want = nodeList(fresh);
  const at = want.findIndex((node, i) => got[i] !== node);
  if (at < 0 && got.length === want.length) return null;
  const i = at >= 0 ? at : want.length;
  return `incremental ${got[i]} where a fresh parse has ${want[i]}`;
}

function runToEnd(parse: PartialParse): Tree {
  for (;;) {
    const tree = parse.advance();
    if (tree) return tree;
  }
}

/**
 * Types and pastes into `doc` as the editor does (one or two changes at a time, sometimes a parse
 * that stops early as the editor's time budget does) and returns the first place where the
 * incremental tree differs from a fresh parse, or null.
 */
function firstDifference(parser: Parser, doc: string, seed: number, steps: number): string | null {
  const fresh = markdownLanguage.parser;
  const rnd = random(seed);
  let fragments = TreeFragment.addTree(parser.parse(doc));
  const history: string[] = [];
  for (let step = 0; step < steps; step++) {
    const first = randomEdit(rnd, doc);
    const edits = [first];
    if (rnd.next() < 0.2 && first.to + 2 < doc.length) {
      const from = first.to + 1 + rnd.int(doc.length - first.to - 1);
      edits.push({ from, to: from, insert: rnd.pick(insertions) });
    }
    history.push(JSON.stringify(edits));
    fragments = TreeFragment.applyChanges(fragments, changedRanges(edits));
    doc = apply(doc, edits);
    if (rnd.next() < 0.3) {
      // A parse cut short, as when the editor stops at the end of the visible text.
      const partial = parser.startParse(doc, fragments);
      partial.stopAt(rnd.int(doc.length + 1));
      fragments = TreeFragment.addTree(runToEnd(partial), fragments, true);
    }
    const tree = parser.parse(doc, fragments);
    fragments = TreeFragment.addTree(tree, fragments);
    const difference = treeDifference(tree, fresh.parse(doc));
    if (difference) return `after edits ${history.join(' ')}: ${difference}`;
  }
  return null;
}

/** A parser that closes each fragment at `end` instead of the safe line break: an unsafe rule. */
class ClosedAt extends Parser {
  constructor(private readonly end: (input: Input, fragment: TreeFragment) => number) {
    super();
  }
  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ) {
    const cut = fragments.map((f) =>
      f.openEnd
        ? new TreeFragment(f.from, Math.max(f.from, this.end(input, f)), f.tree, f.offset, f.openStart, false)
        : f,
    );
    return (markdownLanguage.parser as ReuseBeforeEdits).inner.startParse(input, cut, ranges);
  }
}

/** The line break `back` breaks before the fragment's end (0: the last one). */
const breakBefore = (back: number) => (input: Input, f: TreeFragment) => {
  const text = input.read(f.from, f.to);
  let at = text.length;
  for (let i = 0; i <= back && at > 0; i++) at = text.lastIndexOf('\n', at - 1);
  return f.from + Math.max(at, 0);
};

const textInput = (text: string): Input => ({
  length: text.length,
  chunk: (from) => text.slice(from),
  lineChunks: false,
  read: (from, to) => text.slice(from, to),
});

describe('safeFragmentEnd', () => {
  const long = 'x'.repeat(9_000);
  it.each([
    ['the line break before the last whole line', 'aa\nbb\ncc', 2],
    ['one line further back when that line holds a "|"', 'aa\nbb\n| c |\ndd', 2],
    ['line breaks far before the edit', `${long}\n${long}\n${long}`, 9_000],
    ['nothing when only the first line is whole', 'aa\nbb', null],
    ['nothing in a single line', long, null],
  ])('finds %s', (_, text, end) => {
    const fragment = new TreeFragment(0, text.length, Tree.empty, 0, false, true);
    expect(safeFragmentEnd(textInput(text), fragment)).toBe(end);
  });
});

describe('reusing the tree before an edit', () => {
  it.each(chapters)('%s parses incrementally as a fresh parse does', (_, doc) => {
    const parser = markdownLanguage.parser;
    expect(parser).toBeInstanceOf(ReuseBeforeEdits);
    expect(firstDifference(parser, doc, doc.length, doc.length > 20_000 ? 12 : 60)).toBeNull();
  });

  // The table must catch a rule that trusts too much: closing fragments at the edit itself, after
  // the last whole line, or before it without stepping back over a table row.
  it.each([
    ['at the edit', (_: Input, f: TreeFragment) => f.to],
    ['after the last whole line', breakBefore(0)],
    ['before the last whole line, even a table row', breakBefore(1)],
  ])('catches fragments closed %s', (_, end) => {
    const unsafe = new ClosedAt(end);
    const caught = chapters.some(
      ([, doc]) => firstDifference(unsafe, doc, doc.length, doc.length > 20_000 ? 12 : 60) !== null,
    );
    expect(caught).toBe(true);
  });

  // The same through the editor's own state, whose parse stops where its budget or the asked end is.
  it.each(
    chapters.filter(([name]) =>
      /without quote-blank|lists inside|a long paragraph in|generated chapter 1$/.test(name),
    ),
  )('%s keeps the tree of a fresh parse while typing in the editor', (_, doc) => {
    const rnd = random(doc.length + 1);
    let state = EditorState.create({ doc, extensions: markdownLanguage });
    ensureSyntaxTree(state, state.doc.length, PARSE_TO_END);
    for (let step = 0; step < 25; step++) {
      const edit = randomEdit(rnd, state.doc.toString());
      state = state.update({ changes: edit }).state;
      // Sometimes only as far as some point, as for the visible part of a long chapter.
      if (rnd.next() < 0.4) ensureSyntaxTree(state, rnd.int(state.doc.length + 1), PARSE_TO_END);
      const tree = ensureSyntaxTree(state, state.doc.length, PARSE_TO_END);
      expect(tree).not.toBeNull();
      expect(treeDifference(tree!, markdownLanguage.parser.parse(state.doc.toString()))).toBeNull();
    }
  });

  // CodeMirror stops a parse where it got to when a key comes in the middle of it (its time
  // budget ran out), keeps that tree as far as it reaches and parses again from it.
  it.each(chapters.filter(([name]) => /generated|lists inside|tables|fences/.test(name)))(
    '%s keeps the tree of a fresh parse when parses are taken where they got to',
    (_, doc) => {
      const parser = markdownLanguage.parser;
      const rnd = random(doc.length + 2);
      let fragments = TreeFragment.addTree(parser.parse(doc));
      for (let step = 0; step < (doc.length > 20_000 ? 12 : 40); step++) {
        const edit = randomEdit(rnd, doc);
        fragments = TreeFragment.applyChanges(fragments, changedRanges([edit]));
        doc = apply(doc, [edit]);
        const parse = parser.startParse(doc, fragments);
        let partial: Tree | null = null;
        for (let steps = rnd.int(8); steps > 0 && !partial; steps--) partial = parse.advance();
        if (!partial) {
          parse.stopAt(parse.parsedPos);
          partial = runToEnd(parse);
        }
        // A parse that is done stays done with the same tree.
        expect(parse.advance()).toBe(partial);
        fragments = TreeFragment.addTree(partial, fragments, parse.stoppedAt !== null);
        const tree = parser.parse(doc, fragments);
        fragments = TreeFragment.addTree(tree, fragments);
        expect(treeDifference(tree, parser.parse(doc))).toBeNull();
      }
    },
  );

  it('reuses a long quote up to the edit instead of reading it from its start', () => {
    const doc = lines(20_000, (i) => `> ${sentence(i)}`);
    const parser = markdownLanguage.parser;
    let fragments = TreeFragment.addTree(parser.parse(doc));
    const at = doc.indexOf('\n', doc.length >> 1) + 3;
    fragments = TreeFragment.applyChanges(fragments, [{ fromA: at, toA: at, fromB: at, toB: at + 1 }]);
    const edited = doc.slice(0, at) + 'x' + doc.slice(at);
    // Count the lines the parser reads: a reused stretch is not read again.
    let read = 0;
    const input: Input = {
      length: edited.length,
      chunk: (from) => {
        read++;
        const end = edited.indexOf('\n', from);
        return edited.slice(from, end < 0 ? edited.length : end);
      },
      lineChunks: false,
      read: (from, to) => edited.slice(from, to),
    };
    const partial = parser.startParse(input, fragments);
    partial.stopAt(at + 2_000);
    runToEnd(partial);
    expect(read).toBeLessThan(2_000);
  });
});

/** Paragraphs around `middle`, so that the tree before and after it is balanced over several levels. */
const around = (middle: string, count = 300) =>
  `${lines(count, (i) => `${sentence(i)} ${i}\n`)}\n${middle}\n\n${lines(count, (i) => `${sentence(i + 5)} ${i}\n`)}`;

/** The parse after `edit` (placed at the `^` in `doc`) of the whole earlier tree, and a fresh parse. */
function afterEdit(doc: string, insert: string, remove = 0) {
  const at = doc.indexOf('^');
  const before = doc.slice(0, at) + doc.slice(at + 1);
  const parser = markdownLanguage.parser;
  const old = parser.parse(before);
  const fragments = TreeFragment.applyChanges(TreeFragment.addTree(old), [
    { fromA: at, toA: at + remove, fromB: at, toB: at + insert.length },
  ]);
  const text = before.slice(0, at) + insert + before.slice(at + remove);
  return { old, tree: parser.parse(text, fragments), fresh: parser.parse(text) };
}

/** Trees of `tree` that `old` does not hold: the nodes the parse built anew. */
function builtAnew(tree: Tree, old: Tree): number {
  const known = new Set<Tree>();
  const mark = (t: Tree) => {
    known.add(t);
    for (const child of t.children) if (child instanceof Tree) mark(child);
  };
  mark(old);
  let count = 0;
  const walk = (t: Tree) => {
    if (known.has(t)) return;
    count++;
    for (const child of t.children) if (child instanceof Tree) walk(child);
  };
  walk(tree);
  return count;
}

const depth = (tree: Tree): number =>
  1 + Math.max(0, ...tree.children.map((child) => (child instanceof Tree ? depth(child) : 1)));

describe('taking the earlier tree as whole subtrees around an edit', () => {
  // Each edit changes how far a block before or after it reaches, so a stretch taken whole from
  // the earlier tree must stop before it.
  it.each([
    ['an indented code block goes on after a blank line', '    code\n\n^next', '    ', 0],
    ['a list item goes on after a blank line', '- item\n\n^text', '  ', 0],
    ['a list goes on with a new item', '- one\n\n^two', '- ', 0],
    ['a fence is opened', 'text\n\n^more', '```\n', 0],
    ['a fence is closed', '```\ncode\n^', '```', 0],
    ['an HTML block is opened', 'text\n\n^more', '<div>\n', 0],
    ['a comment is opened', 'text\n\n^more', '<!--\n', 0],
    ['a quote takes a lazy line', '> quote\n^\ntext', '', 1],
    ['a table gets its delimiter row', '| a | b |\n^\n| 1 | 2 |', '|---|---|', 0],
    ['a paragraph becomes a setext heading', 'title\n^\nmore', '===', 0],
    ['two paragraphs join', 'one\n^\ntwo', '', 1],
    ['a blank line splits a quote', '> a\n> ^b\n> c', '\n', 0],
    ['a link reference is typed', 'text\n\n^more', '[r]: /u\n', 0],
  ])('keeps the tree of a fresh parse when %s', (_, middle, insert, remove) => {
    const { tree, fresh } = afterEdit(around(middle), insert, remove);
    expect(treeDifference(tree, fresh)).toBeNull();
  });

  // Before, the parser added every top-level block of the chapter again one by one and balanced
  // them anew, so a chapter eight times as long built eight times as many new nodes per key.
  it.each([
    ['in a paragraph', `${sentence(1)} ^more words`],
    ['in a long quote', lines(400, (i) => `> ${sentence(i)}`).replace('> the', '> ^the')],
    ['in a list', lines(40, (i) => `- ${sentence(i)}`).replace('- the', '- ^the')],
    ['in a fenced block', '```\ncode ^here\n```'],
    ['in a table', '| a | b |\n|---|---|\n| 1 | ^2 |'],
  ])('builds new nodes only near an edit %s, however long the chapter', (_, middle) => {
    const built = [500, 4_000].map((count) => {
      const { old, tree, fresh } = afterEdit(around(middle, count), 'x');
      expect(treeDifference(tree, fresh)).toBeNull();
      return builtAnew(tree, old);
    });
    expect(built[1]).toBeLessThan(built[0] * 2);
  });

  it('keeps the tree as shallow as a fresh one over many edits at random places', () => {
    const parser = markdownLanguage.parser;
    const rnd = random(29);
    let doc = around(generated(3, 200), 1_000);
    let tree = parser.parse(doc);
    for (let step = 0; step < 150; step++) {
      const edit = randomEdit(rnd, doc);
      const fragments = TreeFragment.applyChanges(TreeFragment.addTree(tree), changedRanges([edit]));
      doc = apply(doc, [edit]);
      tree = parser.parse(doc, fragments);
    }
    const fresh = parser.parse(doc);
    expect(treeDifference(tree, fresh)).toBeNull();
    expect(depth(tree)).toBeLessThanOrEqual(depth(fresh) + 3);
  });
});
