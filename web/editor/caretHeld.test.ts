import { EditorSelection, EditorState, type TransactionSpec } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { caretHeld, keepsTheHold } from './caretHeld';

const text = 'The keeper climbed the stairs.\nabcdef';
const end = text.length;

/** A held editor's state with its caret at the end, where the reopened page put it. */
const held = () =>
  EditorState.create({ doc: text, selection: EditorSelection.cursor(end), extensions: caretHeld() });

describe('the caret held where the reopened page put it', () => {
  it.each<[string, TransactionSpec, string, number]>([
    // What the engine's stale selection did to the writer's keys: read as the writer's moves.
    [
      'a move of the selection read from the engine is refused',
      { selection: { anchor: 13 }, userEvent: 'select' },
      text,
      end,
    ],
    ['a move of the selection with no word of its cause is refused', { selection: { anchor: 2 } }, text, end],
    [
      'a key the engine put inside older text goes in at the caret',
      { changes: { from: 13, insert: 'q' }, selection: { anchor: 14 }, userEvent: 'input.type' },
      text + 'q',
      end + 1,
    ],
    [
      'a key typed at the caret goes in there',
      { changes: { from: end, insert: 'q' }, selection: { anchor: end + 1 }, userEvent: 'input.type' },
      text + 'q',
      end + 1,
    ],
    [
      'a composition goes in where the engine put it',
      { changes: { from: 13, insert: 'ş' }, selection: { anchor: 14 }, userEvent: 'input.type.compose' },
      text.slice(0, 13) + 'ş' + text.slice(13),
      14,
    ],
    [
      "another page's words come in where they were written",
      { changes: { from: 4, insert: 'old ' } },
      text.slice(0, 4) + 'old ' + text.slice(4),
      end + 4,
    ],
    [
      'a deletion at the caret',
      { changes: { from: end - 1, to: end }, userEvent: 'delete.backward' },
      text.slice(0, -1),
      end - 1,
    ],
  ])('%s', (_case, spec, doc, caret) => {
    const state = held().update(spec).state;
    expect(state.doc.toString()).toBe(doc);
    expect(state.selection.main.head).toBe(caret);
  });

  it('keeps every key in the order typed while the engine keeps putting them elsewhere', () => {
    let state = held();
    for (const [at, key] of [
      [13, 'x'],
      [2, 'y'],
      [end, 'z'],
      [0, 'w'],
    ] as const) {
      state = state.update({
        changes: { from: at, insert: key },
        selection: { anchor: at + 1 },
        userEvent: 'input.type',
      }).state;
    }
    expect(state.doc.toString()).toBe(text + 'xyzw');
    expect(state.selection.main.head).toBe(end + 4);
  });

  it('lets go once the writer places the caret: from then on the editor is as any other', () => {
    const placed = held().update({ selection: { anchor: 13 }, userEvent: 'select.pointer' }).state;
    expect(placed.selection.main.head).toBe(13);
    const typed = placed.update({
      changes: { from: 2, insert: 'q' },
      selection: { anchor: 3 },
      userEvent: 'input.type',
    }).state;
    expect(typed.doc.toString()).toBe(text.slice(0, 2) + 'q' + text.slice(2));
    expect(typed.update({ selection: { anchor: 5 }, userEvent: 'select' }).state.selection.main.head).toBe(5);
  });
});

describe('which keys end the hold', () => {
  it.each([
    [{ key: 'a' }, true],
    [{ key: 'Q' }, true],
    [{ key: ' ' }, true],
    [{ key: 'ş' }, true],
    [{ key: '😀' }, true],
    // On the way to a character: a capital's Shift, AltGr, an accent's dead key, an input method.
    [{ key: 'Shift' }, true],
    [{ key: 'AltGraph' }, true],
    [{ key: 'CapsLock' }, true],
    [{ key: 'Dead' }, true],
    [{ key: 'Process' }, true],
    [{ key: 'ArrowDown', isComposing: true }, true],
    // The writer's own commands and moves.
    [{ key: 'ArrowLeft' }, false],
    [{ key: 'ArrowUp' }, false],
    [{ key: 'Home' }, false],
    [{ key: 'End' }, false],
    [{ key: 'PageUp' }, false],
    [{ key: 'Backspace' }, false],
    [{ key: 'Delete' }, false],
    [{ key: 'Enter' }, false],
    [{ key: 'Tab' }, false],
    [{ key: 'Escape' }, false],
    [{ key: 'a', ctrlKey: true }, false],
    [{ key: 'z', metaKey: true }, false],
    [{ key: 'a', altKey: true }, false],
  ])('%o keeps the hold: %s', (event, keeps) => {
    expect(
      keepsTheHold({ ctrlKey: false, metaKey: false, altKey: false, isComposing: false, ...event }),
    ).toBe(keeps);
  });
});
