import { describe, expect, it } from 'vitest';
import { syntaxTree } from '@codemirror/language';
import { highlightTree } from '@lezer/highlight';
import { previewDecorations } from './livePreview';
import { highlightStyle, markdownLanguage } from './markdownSetup';
import { mediaDecorations } from './mediaPreview';
import { inlineNesting, MAX_BLOCK_DEPTH, MAX_INLINE_NESTING } from './parseLimits';
import { viewForTest } from './viewForTest';

/** The deepest nesting of syntax nodes in the view's tree. */
function treeDepth(t: ReturnType<typeof viewForTest>): number {
  let depth = 0;
  let deepest = 0;
  syntaxTree(t.view.state).iterate({
    enter: () => void (deepest = Math.max(deepest, ++depth)),
    leave: () => void depth--,
  });
  return deepest;
}

/** Node names in the tree, for checking that ordinary text is still parsed in full. */
function nodeNames(t: ReturnType<typeof viewForTest>): Set<string> {
  const names = new Set<string>();
  syntaxTree(t.view.state).iterate({ enter: (node) => void names.add(node.name) });
  return names;
}

describe('hostile nesting', () => {
  // Each of these once overflowed the stack in the parser or the highlighter and took the editor down.
  it.each([
    ['10,000 "*", a letter, 10,000 "*"', '*'.repeat(10_000) + 'a' + '*'.repeat(10_000)],
    ['6,000 "*", a letter, 6,000 "*"', '*'.repeat(6_000) + 'a' + '*'.repeat(6_000)],
    ['10,000 "_", a letter, 10,000 "_"', '_'.repeat(10_000) + 'a' + '_'.repeat(10_000)],
    ['5,000 openers, 5,000 closers', '*a '.repeat(5_000) + 'a* '.repeat(5_000)],
    ['2,500 "- " on one line', '- '.repeat(2_500) + 'x'],
    ['5,000 "> " on one line', '> '.repeat(5_000) + 'x'],
    [
      '3,000 lines each one level deeper',
      Array.from({ length: 3_000 }, (_, i) => '  '.repeat(i) + '- x').join('\n'),
    ],
  ])('%s parses to a shallow tree that highlights and previews', (_, line) => {
    const t = viewForTest(`|**bold** before\n\n${line}\n\n**bold** after`);
    expect(treeDepth(t)).toBeLessThanOrEqual(2 * MAX_BLOCK_DEPTH + MAX_INLINE_NESTING + 10);
    const classes = new Set<string>();
    highlightTree(syntaxTree(t.view.state), highlightStyle, (_from, _to, cls) => classes.add(cls));
    expect(classes.size).toBeGreaterThan(0);
    expect(() => previewDecorations(t.view)).not.toThrow();
    expect(() => mediaDecorations(t.view)).not.toThrow();
    // The text around the hostile line is still parsed as Markdown.
    expect(nodeNames(t)).toContain('StrongEmphasis');
  });

  it('leaves ordinary nesting fully parsed', () => {
    const t = viewForTest('> > > - [x] **bold *and it* ~~gone~~** [link](https://example.com)');
    expect(nodeNames(t)).toEqual(
      new Set([
        'Document',
        'Blockquote',
        'QuoteMark',
        'BulletList',
        'ListItem',
        'ListMark',
        'Task',
        'TaskMarker',
        'StrongEmphasis',
        'EmphasisMark',
        'Emphasis',
        'Strikethrough',
        'StrikethroughMark',
        'Link',
        'LinkMark',
        'URL',
      ]),
    );
  });
});

describe('long stretches of too-deep lines', () => {
  it('keep every quote mark but hold their lines in a few paragraph pieces', () => {
    // 2,000 lines quoted 200 deep: the innermost quote once held every line's 100 marks as its own
    // children, which the parser gathered and rebuilt one by one after every key.
    const lines = Array.from({ length: 2_000 }, (_, i) => '> '.repeat(200) + `line ${i} of the quote`);
    const tree = markdownLanguage.parser.parse(lines.join('\n'));
    let innermost = tree.topNode;
    for (let quote = innermost.getChild('Blockquote'); quote; quote = quote.getChild('Blockquote'))
      innermost = quote;
    expect(innermost.getChildren('Paragraph').length).toBeLessThan(200);
    let marks = 0;
    let quotes = 0;
    let covered = 0;
    tree.iterate({
      enter: (node) => {
        if (node.name === 'QuoteMark') marks++;
        if (node.name === 'Blockquote') quotes++;
        if (node.name === 'Paragraph') covered += node.to - node.from;
      },
    });
    // The document counts as the first level.
    const quoteLevels = MAX_BLOCK_DEPTH - 1;
    expect(quotes).toBe(quoteLevels);
    expect(marks).toBe(2_000 * quoteLevels);
    // Each line's text after its hundredth mark stays in a paragraph.
    expect(covered).toBeGreaterThanOrEqual(
      lines.reduce((sum, line) => sum + line.length - 2 * MAX_BLOCK_DEPTH, 0),
    );
  });
});

describe('inlineNesting', () => {
  it.each([
    ['plain words', 0],
    ['**bold** and *it*', 2],
    ['***both*** then _one_', 3],
    ['a*b*c*d*e', 1],
    ['2 * 3 * 4', 0],
    ['\\*not\\* marks', 0],
    ['[a [b] c](x)', 2],
    ['*a '.repeat(50), 50],
    ['*a _b '.repeat(30) + 'b_ a* '.repeat(30), 60],
    // A closer of another kind closes nothing: "_" after "*" openers leaves them waiting.
    ['*a_ '.repeat(40), 40],
  ])('%j nests at most %i deep', (text, depth) => {
    expect(inlineNesting(text)).toBe(depth);
  });
});
