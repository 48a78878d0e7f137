import { describe, expect, it } from 'vitest';
import { Tree, TreeFragment } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { highlightStyle, markdownLanguage } from './markdownSetup';
import { highlightStretch } from './visibleHighlight';

const block = (i: number) =>
  [
    `# Heading ${i} with *emphasis*`,
    `A paragraph with **strong ${i}**, \`code\`, [a link](https://example.com/${i}) and ~~gone~~.`,
    `> a quote with _emphasis_\n> and a second line ${i}`,
    `- an item with **strong**\n- [ ] a task ${i}\n  continued *here*`,
    '```\nfenced code\n```',
    `| a | b |\n|---|---|\n| *${i}* | x |`,
    `<!-- a guide ${i} -->`,
    `    indented code ${i}`,
    `Setext ${i}\n===`,
  ][i % 9];

const chapter = (blocks: number) => Array.from({ length: blocks }, (_, i) => block(i)).join('\n\n');

type Span = [number, number, string];

function spans(highlight: (put: (from: number, to: number, classes: string) => void) => void): Span[] {
  const out: Span[] = [];
  highlight((from, to, classes) => out.push([from, to, classes]));
  return out;
}

describe('highlightStretch', () => {
  const doc = chapter(60);
  const parser = markdownLanguage.parser;
  // The same text parsed fresh and after an edit, whose tree is built of other subtrees.
  const at = doc.indexOf('\n\n', doc.length >> 1);
  const edited = parser.parse(
    doc,
    TreeFragment.applyChanges(TreeFragment.addTree(parser.parse(doc.slice(0, at) + doc.slice(at + 2))), [
      { fromA: at, toA: at, fromB: at, toB: at + 2 },
    ]),
  );
  const trees: [string, Tree][] = [
    ['a fresh tree', parser.parse(doc)],
    ['a tree built after an edit', edited],
  ];
  const stretches: [number, number][] = [
    [0, doc.length],
    [0, 1],
    [doc.length - 1, doc.length],
    [at - 7, at + 31],
    [doc.indexOf('**strong'), doc.indexOf('`code`') + 3],
    [doc.indexOf('fenced') - 2, doc.indexOf('| a |') + 10],
    [doc.length >> 2, (doc.length * 3) >> 2],
    [doc.indexOf('Setext'), doc.indexOf('Setext')],
  ];

  it.each(trees)('marks in %s what highlighting the whole tree marks', (_, tree) => {
    for (const [from, to] of stretches) {
      const whole = spans((put) => highlightTree(tree, highlightStyle, put, from, to));
      expect(spans((put) => highlightStretch(tree, highlightStyle, put, from, to))).toEqual(whole);
    }
  });

  it('reads only the top-level blocks that reach into the stretch', () => {
    const long = chapter(5_000);
    const tree = parser.parse(long);
    // Count every look at a top-level block's type, which any walk over the blocks must take.
    let looks = 0;
    for (let node = tree.topNode.firstChild; node; node = node.nextSibling) {
      const block = node.tree!;
      const type = block.type;
      Object.defineProperty(block, 'type', {
        get: () => {
          looks++;
          return type;
        },
      });
    }
    const marked = spans((put) =>
      highlightStretch(tree, highlightStyle, put, long.length - 300, long.length),
    );
    expect(marked.length).toBeGreaterThan(0);
    expect(looks).toBeLessThan(200);
  });
});
