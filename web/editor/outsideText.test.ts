import { history, undo } from '@codemirror/commands';
import { describe, expect, it } from 'vitest';
import { mergeLines } from '../store/storage/lineMerge';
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

/** Whether `word` stands in `text` as a word of its own, not as a piece of a longer one. */
const holdsWord = (text: string, word: string) => new RegExp('(^|\\s)' + word + '(\\s|$)').test(text);

describe('a page that merges the other page’s write and types on', () => {
  // Two pages typing in turn at one place: this page wrote `base`, holds `mine` (the caret at "|"),
  // finds `stored` written by the other page, takes the merge in, and types `keys` at its caret.
  it.each([
    [
      'a word begun behind its written space, the other page’s word written at that place',
      '# R\n\nX ',
      '# R\n\nX b1g4|',
      '# R\n\nX  a1g',
      'q',
      ['b1g4q', 'a1g'],
    ],
    [
      'a space typed before the other page’s written space, its word written behind it',
      '# R\n\nX ',
      '# R\n\nX |  ',
      '# R\n\nX a1g4',
      'b1g4q',
      ['b1g4q', 'a1g4'],
    ],
    [
      'the next word begun with its space, the other page’s word written at that place',
      '# R\n\nX b1g4q ',
      '# R\n\nX b1g4q b2g4q |',
      '# R\n\nX b1g4q a2g4',
      'b3g4q',
      ['b1g4q', 'b2g4q', 'b3g4q', 'a2g4'],
    ],
    [
      'a word half typed and written, the other page’s word written after it',
      '# R\n\nX b6g',
      '# R\n\nX b6g4|',
      '# R\n\nX b6g a7g400q',
      '00q',
      ['b6g400q', 'a7g400q'],
    ],
    [
      'the other page’s word typed in before this page’s written space',
      '# R\n\nX b1q ',
      '# R\n\nX b1q b2|',
      '# R\n\nX b1q a1q ',
      'q',
      ['b1q', 'b2q', 'a1q'],
    ],
  ])('%s', (_case, base, mine, stored, keys, words) => {
    const editor = viewForTest(mine, history());
    const merged = mergeLines(base, editor.view.state.doc.toString(), stored);
    expect(merged.conflict).toBe(false);
    takeOutsideText(editor.view, merged.text);
    for (const key of keys) {
      const at = editor.view.state.selection.main.head;
      editor.view.dispatch({
        changes: { from: at, insert: key },
        selection: { anchor: at + 1 },
        userEvent: 'input',
      });
    }
    const text = editor.view.state.doc.toString();
    expect(words.filter((word) => !holdsWord(text, word))).toEqual([]);
  });
});
