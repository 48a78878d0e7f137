import { describe, expect, it } from 'vitest';
import { mergeWords, textChanges, units } from './wordMerge';

describe('units', () => {
  it.each([
    ['B: a0q, b1q', ['B', ':', ' ', 'a0q', ',', ' ', 'b1q']],
    ['Satz  zwei', ['Satz', ' ', ' ', 'zwei']],
    ['日本語です。', ['日', '本', '語', 'で', 'す', '。']],
    ['naïve 😀x', ['naïve', ' ', '😀', 'x']],
  ])('%j', (text, expected) => {
    expect(units(text)).toEqual(expected);
  });
});

describe('mergeWords', () => {
  it('keeps insertions at one place in the same order whichever page merged second', () => {
    // The page that merges takes the stored text as `theirs`: the words written first come first.
    expect(mergeWords('B:', 'B: b1', 'B: a1').text).toBe('B: a1 b1');
    expect(mergeWords('B: a1 b1', 'B: a1 b1 b2', 'B: a1 b1 a2').text).toBe('B: a1 b1 a2 b2');
  });

  // Two pages typing in turn at one place: a page writes a word's space before the word, and the
  // other page's word written at the same place must not be joined to either page's word.
  it.each([
    ['a word typed behind a written space, the other page’s word there', 'X ', 'X b1', 'X a1', 'X a1 b1'],
    [
      'a word typed behind a written space, the other page’s " word" there',
      'X a1q ',
      'X a1q a2',
      'X a1q  b1g4',
      'X a1q a2 b1g4',
    ],
    ['a space typed behind a written space, the other page’s word there', 'X ', 'X  ', 'X a1g4', 'X  a1g4'],
    [
      'a word and the next one’s space, the other page’s half word there',
      'X b1q ',
      'X b1q b2q ',
      'X b1q a2g',
      'X b1q a2g b2q ',
    ],
    [
      'whole words typed inside a line in both',
      'one two',
      'one mine two',
      'one theirs two',
      'one theirs mine two',
    ],
  ])('%s', (_case, base, mine, theirs, merged) => {
    expect(mergeWords(base, mine, theirs)).toEqual({ text: merged, conflict: false });
  });

  it('keeps both of two emoji typed at one place, neither split', () => {
    expect(mergeWords('x ', 'x 😀', 'x 😁')).toEqual({ text: 'x 😁😀', conflict: false });
  });
});

describe('textChanges', () => {
  const apply = (text: string, changes: ReturnType<typeof textChanges>) => {
    let out = text;
    for (const change of [...changes].reverse()) {
      out = out.slice(0, change.from) + change.insert + out.slice(change.to);
    }
    return out;
  };

  it.each([
    ['the same text', 'B: b1', 'B: b1', []],
    ['a word added before the last one', 'B: b1', 'B: a1 b1', [{ from: 2, to: 2, insert: ' a1' }]],
    [
      'words taken out and one added elsewhere: two changes, each beginning with its space',
      'B: b1 a3 a4 b2',
      'B: b1 b2 b3',
      [
        { from: 5, to: 11, insert: '' },
        { from: 14, to: 14, insert: ' b3' },
      ],
    ],
    ['an emoji changed keeps both halves together', 'x 😀 y', 'x 😁 y', [{ from: 2, to: 4, insert: '😁' }]],
  ])('%s', (_case, before, after, changes) => {
    const found = textChanges(before, after);
    expect(found).toEqual(changes);
    expect(apply(before, found)).toBe(after);
  });

  it('makes one change of a long differing middle', () => {
    const before = 'head ' + 'a '.repeat(20_000) + 'tail';
    const after = 'head ' + 'b '.repeat(20_000) + 'tail';
    const found = textChanges(before, after);
    expect(found).toHaveLength(1);
    expect(apply(before, found)).toBe(after);
  });
});
