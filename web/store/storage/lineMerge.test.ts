import { describe, expect, it } from 'vitest';
import { mergeLines } from './lineMerge';

const lines = (...rows: string[]) => rows.join('\n');

describe('mergeLines', () => {
  const base = lines('# Rising', '', 'one', 'two', 'three', 'four');
  it.each([
    [
      'only mine changed',
      lines('# Rising', '', 'one!', 'two', 'three', 'four'),
      base,
      lines('# Rising', '', 'one!', 'two', 'three', 'four'),
      false,
    ],
    [
      'only theirs changed',
      base,
      lines('# Rising', '', 'one', 'two', 'three', 'four!'),
      lines('# Rising', '', 'one', 'two', 'three', 'four!'),
      false,
    ],
    [
      'different lines on each side',
      lines('# Rising', '', 'one a1', 'two', 'three', 'four'),
      lines('# Rising', '', 'one', 'two', 'three', 'four b1'),
      lines('# Rising', '', 'one a1', 'two', 'three', 'four b1'),
      false,
    ],
    [
      'lines added at both ends',
      lines('Before', '# Rising', '', 'one', 'two', 'three', 'four'),
      lines('# Rising', '', 'one', 'two', 'three', 'four', 'after'),
      lines('Before', '# Rising', '', 'one', 'two', 'three', 'four', 'after'),
      false,
    ],
    [
      'one side deletes a line the other leaves',
      lines('# Rising', '', 'one', 'three', 'four'),
      lines('# Rising', '', 'one', 'two', 'three', 'four', 'five'),
      lines('# Rising', '', 'one', 'three', 'four', 'five'),
      false,
    ],
    [
      'both made the same change',
      lines('# Rising', '', 'one', 'TWO', 'three', 'four'),
      lines('# Rising', '', 'one', 'TWO', 'three', 'four'),
      lines('# Rising', '', 'one', 'TWO', 'three', 'four'),
      false,
    ],
    [
      'words added at one place of one line: both kept, the stored ones first',
      lines('# Rising', '', 'one a1', 'two', 'three', 'four a2'),
      lines('# Rising', '', 'one', 'two', 'three', 'four b1'),
      lines('# Rising', '', 'one a1', 'two', 'three', 'four b1 a2'),
      false,
    ],
    [
      'lines added at one place: both kept, the stored ones first',
      lines('# Rising', '', 'one', 'two', 'mine', 'three', 'four'),
      lines('# Rising', '', 'one', 'two', 'theirs', 'three', 'four'),
      lines('# Rising', '', 'one', 'two', 'theirs', 'mine', 'three', 'four'),
      false,
    ],
    [
      'a line added below a line the other side extended',
      lines('# Rising', '', 'one', 'two', 'mine', 'three', 'four'),
      lines('# Rising', '', 'one', 'two more', 'three', 'four'),
      lines('# Rising', '', 'one', 'two more', 'mine', 'three', 'four'),
      false,
    ],
    [
      'the same word changed differently: theirs stays, the rest of mine is kept',
      lines('# Rising', '', 'one a1', 'two', 'three', 'FOUR'),
      lines('# Rising', '', 'one', 'two', 'three', '4'),
      lines('# Rising', '', 'one a1', 'two', 'three', '4'),
      true,
    ],
    [
      'a line deleted here that the other side wrote in',
      lines('# Rising', '', 'one', 'three', 'four'),
      lines('# Rising', '', 'one', 'two b1', 'three', 'four'),
      lines('# Rising', '', 'one', 'two b1', 'three', 'four'),
      true,
    ],
  ])('%s', (_case, mine, theirs, expected, conflict) => {
    expect(mergeLines(base, mine, theirs)).toEqual({ text: expected, conflict });
  });

  it('keeps every line of both sides in a long chapter changed far apart', () => {
    const body = Array.from({ length: 3000 }, (_, at) => 'line ' + at);
    const mine = [...body];
    const theirs = [...body];
    mine.splice(10, 1, 'mine at ten', 'and more of mine');
    theirs.splice(2900, 2, 'theirs near the end');
    const merged = mergeLines(body.join('\n'), mine.join('\n'), theirs.join('\n'));
    const expected = [...mine];
    expected.splice(2901, 2, 'theirs near the end');
    expect(merged).toEqual({ text: expected.join('\n'), conflict: false });
  });
});
