// The caret of the first editor in a page opened again after its process ended stays where that
// page put it, at the writer's place, until the writer moves it: the writer, typing on with no
// click, cannot see that the page was replaced under the keys, and a key typed at the end must go
// to the end. Only the writer's own acts move the caret: the keys typed (each goes in at the caret)
// and, ending the hold, a press of the pointer or any key other than a character typed.
//
// The engine's own selection is not one of those acts. In the reopened page it can stand elsewhere
// than the editor's caret (the page was built while keys already came in, and the engine keeps a
// selection of its own across the editor's redrawing of its lines), and the editor reads a move of
// it as the writer's: keys then went into older text, inside words, while the writer went on typing
// at the end.
import {
  EditorSelection,
  EditorState,
  StateEffect,
  StateField,
  type Extension,
  type Transaction,
} from '@codemirror/state';
import { EditorView } from '@codemirror/view';

const release = StateEffect.define<null>();

/** Whether a key press is a character typed, which goes in at the caret and keeps the hold. */
export function typesACharacter(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>,
): boolean {
  return [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

/**
 * What a transaction comes to while the caret is held at a collapsed caret `head`: a move of the
 * selection alone is refused; text typed elsewhere than the caret goes in at the caret instead;
 * any other transaction (another page's words, a formatting command, a placing of the pointer,
 * which ends the hold) passes as it is.
 */
export function whileHeld(
  tr: Transaction,
  head: number,
): { kind: 'pass' } | { kind: 'refuse' } | { kind: 'atCaret'; insert: string } {
  if (!tr.docChanged) {
    return tr.selection && !tr.selection.eq(tr.startState.selection) ? { kind: 'refuse' } : { kind: 'pass' };
  }
  if (!tr.isUserEvent('input.type') || tr.isUserEvent('input.type.compose')) return { kind: 'pass' };
  const typed: Array<{ from: number; to: number; insert: string }> = [];
  tr.changes.iterChanges((from, to, _fromB, _toB, inserted) => {
    typed.push({ from, to, insert: inserted.toString() });
  });
  const [only] = typed;
  if (typed.length !== 1 || only.from !== only.to || only.from === head) return { kind: 'pass' };
  return { kind: 'atCaret', insert: only.insert };
}

/**
 * Holds the caret where the editor was created until the writer moves it. Taken at creation, for
 * the first editor of a page opened again after an ending.
 */
export function caretHeld(): Extension {
  const holding = StateField.define<boolean>({
    create: () => true,
    update: (value, tr) =>
      value && !tr.isUserEvent('select.pointer') && !tr.effects.some((effect) => effect.is(release)),
  });
  const filter = EditorState.transactionFilter.of((tr) => {
    if (!tr.startState.field(holding, false) || !tr.state.field(holding, false)) return tr;
    const caret = tr.startState.selection.main;
    if (!caret.empty || tr.startState.selection.ranges.length !== 1) return tr;
    const held = whileHeld(tr, caret.head);
    if (held.kind === 'pass') return tr;
    if (held.kind === 'refuse') return [];
    return {
      changes: { from: caret.head, insert: held.insert },
      selection: EditorSelection.cursor(caret.head + held.insert.length),
      scrollIntoView: true,
      userEvent: 'input.type',
    };
  });
  const letGo = (view: EditorView) => {
    if (view.state.field(holding, false)) view.dispatch({ effects: release.of(null) });
    return false;
  };
  return [
    holding,
    filter,
    EditorView.domEventHandlers({
      keydown: (event, view) => (typesACharacter(event) ? false : letGo(view)),
      mousedown: (_event, view) => letGo(view),
      touchstart: (_event, view) => letGo(view),
    }),
  ];
}
