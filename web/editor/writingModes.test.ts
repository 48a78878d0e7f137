import { describe, expect, it } from 'vitest';
import { drawn, viewForTest } from './markdown/viewForTest';
import { focusDecorations } from './writingModes';

const classesOf = (marked: string) => {
  const t = viewForTest(marked);
  return drawn(t.view, focusDecorations(t.view)).map((line) => line.classes.join(' '));
};

describe('focusDecorations', () => {
  it.each([
    [
      'cursor inside a paragraph',
      'a\n\nb\nc|\nd\n\ne',
      ['cm-dim', 'cm-dim', 'cm-para', 'cm-here', 'cm-para', 'cm-dim', 'cm-dim'],
    ],
    [
      'cursor on a blank line between paragraphs',
      'a\nb\n|\nc\n\nd',
      ['cm-para', 'cm-para', 'cm-here', 'cm-para', 'cm-dim', 'cm-dim'],
    ],
    [
      'cursor on a blank line between blank lines',
      'a\n\n|\n\nb',
      ['cm-dim', 'cm-dim', 'cm-here', 'cm-dim', 'cm-dim'],
    ],
    ['white space counts as blank', 'a\n  \nb|', ['cm-dim', 'cm-dim', 'cm-here']],
    ['cursor on the first line', '|a\nb', ['cm-here', 'cm-para']],
  ])('%s', (_, marked, expected) => {
    expect(classesOf(marked)).toEqual(expected);
  });
});
