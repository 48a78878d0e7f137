import { history, undo } from '@codemirror/commands';
import { describe, expect, it } from 'vitest';
import { takeOutsideText } from './outsideText';
import { viewForTest } from './markdown/viewForTest';

describe('takeOutsideText', () => {
  it.each([
    [
      'a line added above the caret moves the caret with its text',
      '# Rising\n\nb1 b2|',
      '# Rising\n\na1\nb1 b2',
      '# Rising\n\na1\nb1 b2|',
    ],
    [
      'words added after the caret leave it where it was',
      '# Rising\n\nb1|\n',
      '# Rising\n\nb1\na1 a2\n',
      '# Rising\n\nb1|\na1 a2\n',
    ],
    [
      'words added right at the caret come after it',
      '# Rising\n\nb1|',
      '# Rising\n\nb1 a1',
      '# Rising\n\nb1| a1',
    ],
    [
      'a selection keeps covering its words',
      '# Rising\n\n[[b1]] b2',
      '# Rising\n\na0 b1 b2',
      '# Rising\n\na0 [[b1]] b2',
    ],
    [
      'the other page’s words come in before the caret’s, which goes on after its own word',
      '# Rising\n\nB: b1 b2|',
      '# Rising\n\nB: a1 b1 b2',
      '# Rising\n\nB: a1 b1 b2|',
    ],
    [
      'a caret between two words taken out stays between the words around them',
      '# Rising\n\nB: b1 a3 a4| b2',
      '# Rising\n\nB: b1 b2 b3',
      '# Rising\n\nB: b1| b2 b3',
    ],
    ['the same text changes nothing', '# Rising|', '# Rising', '# Rising|'],
  ])('%s', (_case, before, text, after) => {
    const editor = viewForTest(before, history());
    takeOutsideText(editor.view, text);
    expect(editor.shown()).toBe(after);
  });

  it('undo takes back the writer’s own keys, not the other page’s words', () => {
    const editor = viewForTest('# Rising\n\n|', history());
    editor.view.dispatch({
      changes: { from: 10, insert: 'b1' },
      selection: { anchor: 12 },
      userEvent: 'input',
    });
    takeOutsideText(editor.view, 'Before\n# Rising\n\nb1');
    undo(editor.view);
    expect(editor.view.state.doc.toString()).toBe('Before\n# Rising\n\n');
  });
});
