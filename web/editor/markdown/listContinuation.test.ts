import { describe, expect, it } from 'vitest';
import { insertNewlineAndIndent } from '@codemirror/commands';
import { continueList, nextListPrefix } from './listContinuation';
import { viewForTest } from './viewForTest';

describe('nextListPrefix', () => {
  it.each([
    ['  - item', '  - ', false],
    ['3) x', '4) ', false],
    ['  3. item', '  4. ', false],
    ['09. x', '10. ', false],
    ['99999999999999999999. x', '100000000000000000000. ', false],
    ['>quote', '> ', false],
    ['>   spaced quote', '> ', false],
    ['> - item', '> ', false],
    ['- [x] done', '- [ ] ', false],
    ['* [X] done', '* [ ] ', false],
    ['*\titem', '*\t', false],
    ['+ item', '+ ', false],
    ['- ', '- ', true],
    ['1.   ', '2. ', true],
    ['- [ ] ', '- [ ] ', true],
    ['>', '> ', true],
  ])('%j continues with %j (empty: %s)', (line, prefix, empty) => {
    expect(nextListPrefix(line)).toEqual({ prefix, empty });
  });

  it.each(['plain text', '-item', '#heading', '1.item', '', '  ', '1 item'])('%j is no list line', (line) => {
    expect(nextListPrefix(line)).toBeNull();
  });
});

describe('continueList', () => {
  it.each([
    ['  3. item|', '  3. item\n  4. |'],
    ['- [x] done|', '- [x] done\n- [ ] |'],
    ['> - item|', '> - item\n> |'],
    ['a\n- |\nb', 'a\n|\nb'],
    ['- one\n- |', '- one\n|'],
  ])('Enter on %j gives %j', (before, after) => {
    const t = viewForTest(before);
    expect(continueList(t.view)).toBe(true);
    expect(t.shown()).toBe(after);
  });

  it.each([
    ['in the middle of a list line', '- it|em'],
    ['with text selected', '- [[item]]'],
    ['on a plain line', 'text|'],
  ])('declines %s', (_, before) => {
    const t = viewForTest(before);
    expect(continueList(t.view)).toBe(false);
    expect(t.shown()).toBe(before);
  });

  // What Enter does when the list declines: the default keymap's new line, which keeps the indentation.
  it.each([
    ['in the middle of a list line', '  - it|em', '  - it\n  |em'],
    ['with text selected', '  - [[item]]', '  - \n  |'],
    ['at the end of an indented line', '    code|', '    code\n    |'],
    ['at the end of a plain line', 'text|', 'text\n|'],
  ])('a declined Enter %s keeps the indentation', (_, before, after) => {
    const t = viewForTest(before);
    expect(continueList(t.view) || insertNewlineAndIndent(t.view)).toBe(true);
    expect(t.shown()).toBe(after);
  });

  it('ends a list on an empty item; the next Enter is a plain one', () => {
    const t = viewForTest('- one|');
    continueList(t.view);
    expect(continueList(t.view)).toBe(true);
    expect(t.shown()).toBe('- one\n|');
    expect(continueList(t.view)).toBe(false);
  });
});
