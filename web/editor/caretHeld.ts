// The caret of the first editor in a page opened again after its process ended stays where that
// page put it, at the writer's place, until the writer moves it: the writer, typing on with no
// click, cannot see that the page was replaced under the keys, and a key typed at the end must go
// to the end. Only the writer's own acts move the caret: the keys typed (each goes in at the caret)
// and, ending the hold, a press of the pointer or any key other than a character typed.
//
// The engine's own selection is not one of those acts, yet the editor reads a move of it as the
// writer's, and reads a key the engine put at its own caret as typed there. A writer typing on at
// the end of a reopened page saw keys go into older text, inside words; whatever moved the engine's
// selection then, neither of those two reads may move this editor's caret.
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
function whileHeld(
  tr: Transaction,
  head: number,
): { kind: 'pass' } | { kind: 'refuse' } | { kind: 'atCaret'; insert: string } {
  if (!tr.docChanged) {
    return tr.selection && !tr.selection.eq(tr.startState.selection) ? { kind: 'refuse' } : { kind: 'pass' };
  }
  if (!tr.isUserEvent('input.type') || tr.isUserEvent('input.type.compose')) return { kind: 'pass' };
  let runs = 0;
  let typed = { from: -1, to: -1, insert: '' };
  tr.changes.iterChanges((from, to, _fromB, _toB, inserted) => {
    runs += 1;
    typed = { from, to, insert: inserted.toString() };
  });
  if (runs !== 1 || typed.from !== typed.to || typed.from === head) return { kind: 'pass' };
  return { kind: 'atCaret', insert: typed.insert };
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
