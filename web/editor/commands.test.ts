import { describe, expect, it } from 'vitest';
import { insertHr, insertLink, insertParagraphAfter, toggleLinePrefix, toggleWrap } from './commands';
import { viewForTest } from './markdown/viewForTest';

describe('toggleWrap', () => {
  it.each([
    ['cursor in a word', 'a wo|rd b', '**', 'a **[[word]]** b'],
    ['cursor between spaces', 'a | b', '**', 'a **|** b'],
    ['selection', 'a [[two words]] b', '**', 'a **[[two words]]** b'],
    ['unwrap a selection', '**[[word]]**', '**', '[[word]]'],
    ['unwrap the word at the cursor', '**wo|rd**', '**', '[[word]]'],
    ['one star inside two', '**[[word]]**', '*', '*[[word]]*'],
    ['strike', 'x [[y]]', '~~', 'x ~~[[y]]~~'],
    ['code at the start of the text', '[[a]]', '`', '`[[a]]`'],
    ['marker only on one side', '**[[word]] b', '**', '****[[word]]** b'],
  ])('%s', (_, before, marker, after) => {
    const t = viewForTest(before);
    expect(toggleWrap(t.view, marker)).toBe(true);
    expect(t.shown()).toBe(after);
  });

  it('wraps and unwraps back to the start', () => {
    const t = viewForTest('wo|rd');
    toggleWrap(t.view, '**');
    toggleWrap(t.view, '**');
    expect(t.shown()).toBe('[[word]]');
  });
});

describe('toggleLinePrefix', () => {
  it.each([
    ['# Title|', '## ', '## Title'],
    ['## Title|', '## ', 'Title'],
    ['Title|', '# ', '# Title'],
    ['3. item|', '1. ', '1. item'],
    ['1. item|', '1. ', 'item'],
    ['- item|', '- [ ] ', '- [ ] item'],
    ['- [x] done|', '- [ ] ', '- [ ] done'],
    ['- [X] done|', '- [ ] ', '- [ ] done'],
    ['- [X] done|', '- ', '- done'],
    ['- [ ] task|', '- ', '- task'],
    ['- [ ] task|', '- [ ] ', 'task'],
    ['  - item|', '- ', '-   - item'],
    ['* item|', '- ', '- * item'],
    ['> > text|', '> ', '> text'],
    ['####### seven|', '# ', '# ####### seven'],
  ])('%j with %j gives %j', (before, prefix, after) => {
    const t = viewForTest(before);
    toggleLinePrefix(t.view, prefix);
    expect(t.view.state.doc.toString()).toBe(after);
  });

  it('changes only the line of the cursor', () => {
    const t = viewForTest('# a\nb|\n# c');
    toggleLinePrefix(t.view, '> ');
    expect(t.view.state.doc.toString()).toBe('# a\n> b\n# c');
  });
});

describe('block inserts', () => {
  it('a rule after the line in the middle of a paragraph splits it there', () => {
    const t = viewForTest('one\nt|wo\nthree');
    insertHr(t.view);
    expect(t.shown()).toBe('one\ntwo\n\n---\n\n|\nthree');
  });

  it.each([
    ['ab|c', 'ab[bağlantı]([[https://]])c'],
    ['a [[text]] b', 'a [text]([[https://]]) b'],
  ])('link on %j', (before, after) => {
    const t = viewForTest(before);
    insertLink(t.view);
    expect(t.shown()).toBe(after);
  });

  it.each([
    ['on an empty line', 'a\n|\nb', 'a\n![](u)\n\n|\nb'],
    ['on a line with text', 'x|', 'x\n\n![](u)\n\n|'],
    ['on a line of spaces', '  |', '  \n\n![](u)\n\n|'],
  ])('a paragraph %s', (_, before, after) => {
    const t = viewForTest(before);
    insertParagraphAfter(t.view, '![](u)');
    expect(t.shown()).toBe(after);
  });
});
