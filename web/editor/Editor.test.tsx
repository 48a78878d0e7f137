// @vitest-environment jsdom
import type { EditorView } from '@codemirror/view';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { TextEdit } from '../store';
import { Editor } from './Editor';

afterEach(cleanup);

function mount(value: string) {
  const handed: { text: string; edit?: TextEdit }[] = [];
  let view: EditorView | null = null;
  render(
    <Editor
      docId="c1:0:0"
      value={value}
      focus={false}
      typewriter={false}
      hint=""
      bookLang="en"
      onChange={(text, edit) => handed.push({ text, edit })}
      onView={(next) => (view = next ?? view)}
    />,
  );
  return { handed, view: () => view! };
}

describe('the text the editor hands out', () => {
  // Each run of edits, applied in order; after every one the handed text must be the editor's own.
  it.each([
    [
      'typing in the middle',
      'one\ntwo\nthree',
      [
        { from: 5, insert: 'x' },
        { from: 6, insert: 'y' },
      ],
    ],
    ['deleting across lines', 'one\ntwo\nthree', [{ from: 2, to: 9 }]],
    [
      'two changes far apart',
      'one\ntwo\nthree',
      [
        [
          { from: 0, insert: '# ' },
          { from: 13, insert: '!' },
        ],
      ],
    ],
    [
      'a start with carriage returns',
      'one\r\ntwo\r\nthree',
      [
        { from: 4, insert: 'x' },
        { from: 0, to: 1 },
      ],
    ],
    [
      'an empty start',
      '',
      [
        { from: 0, insert: 'a' },
        { from: 1, insert: '\n\nb' },
      ],
    ],
  ])('follows the editor through %s', (_name, value, edits) => {
    const { handed, view } = mount(value);
    for (const changes of edits) {
      act(() => view().dispatch({ changes }));
      const last = handed.at(-1)!;
      expect(last.text).toBe(view().state.doc.toString());
    }
    expect(handed).toHaveLength(edits.length);
  });

  it('follows undo and redo of a change', async () => {
    const { undo, redo } = await import('@codemirror/commands');
    const { handed, view } = mount('the tide comes in');
    act(() => view().dispatch({ changes: { from: 9, to: 14, insert: 'goes out' }, userEvent: 'input' }));
    act(() => void undo(view()));
    expect(handed.at(-1)!.text).toBe('the tide comes in');
    act(() => void redo(view()));
    expect(handed.at(-1)!.text).toBe('the tide goes out in');
  });
});
