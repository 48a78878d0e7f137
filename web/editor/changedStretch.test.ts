import { ChangeSet, Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { editWindow } from '../store';
import { changedStretch } from './Editor';

describe('changedStretch', () => {
  // Each change set is applied to `old`; the stretch it names must turn `old` into the new text.
  const old = 'the tide comes in slowly over the sand';
  it.each([
    ['one typed letter', [{ from: 4, insert: 'x' }]],
    ['a deletion', [{ from: 4, to: 9 }]],
    ['a replacement', [{ from: 9, to: 14, insert: 'goes out' }]],
    [
      'two changes far apart',
      [
        { from: 0, to: 3, insert: 'A' },
        { from: 30, insert: 'wet ' },
      ],
    ],
  ])('names the stretch of %s', (_name, spec) => {
    const changes = ChangeSet.of(spec, old.length);
    const oldDoc = Text.of([old]);
    const newDoc = changes.apply(oldDoc);
    const text = newDoc.toString();
    const edit = changedStretch(changes, oldDoc, newDoc);
    expect(edit).toBeDefined();
    if (!edit) return;
    expect(old.length - edit.toOld).toBe(text.length - edit.toNew);
    expect(old.slice(0, edit.from) + text.slice(edit.from, edit.toNew) + old.slice(edit.toOld)).toBe(text);
    expect(edit.before).toBe(old.slice(...editWindow(old.length, edit.from, edit.toOld)));
    expect(edit.after).toBe(text.slice(...editWindow(text.length, edit.from, edit.toNew)));
  });
});
