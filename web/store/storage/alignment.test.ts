import { describe, expect, it } from 'vitest';
import { matchSequences } from './alignment';

describe('matchSequences', () => {
  it.each([
    [
      ['a', 'b', 'c'],
      ['a', 'c'],
      [0, -1, 1],
    ],
    [
      ['a', 'b', 'c'],
      ['x', 'a', 'b', 'y', 'c'],
      [1, 2, 4],
    ],
    [
      ['a', 'b', 'a', 'b'],
      ['b', 'a', 'b', 'a'],
      [-1, 0, 1, 2],
    ],
    [[], ['a'], []],
    ['a b', 'a x b', [0, 1, 4]],
  ])('%j against %j', (a, b, expected) => {
    expect(Array.from(matchSequences(a, b))).toEqual(expected);
  });
});
