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
//
// The writer's own acts are heard as DOM events, before the editor acts on them: a key the editor
// takes for a command (an arrow, Home, Ctrl+A) is handled by its keymap, which would otherwise be
// the only handler to hear it, and its move of the caret would be refused as though it were the
// engine's, leaving the arrows dead and the letters going in at the old place; a press is heard
// wherever on the editor it falls.
import {
  EditorSelection,
  EditorState,
  StateEffect,
  StateField,
  type Extension,
  type Transaction,
} from '@codemirror/state';
import { EditorView, ViewPlugin } from '@codemirror/view';

const release = StateEffect.define<null>();

// Keys that only change what the next key means (a modifier held for a capital, a dead key or an
// input method at work on a letter): neither a command nor a move, so they leave the hold as it is.
const KEYS_ON_THE_WAY_TO_A_CHARACTER = new Set([
  'Shift',
  'Control',
  'Alt',
  'AltGraph',
  'Meta',
  'OS',
  'Super',
  'Hyper',
  'CapsLock',
  'NumLock',
  'ScrollLock',
  'Fn',
  'FnLock',
  'Dead',
  'Process',
  'Compose',
]);

/**
 * Whether a key press keeps the hold: a character typed, which goes in at the caret, or a key on
 * the way to one. Any other key (an arrow, Home, Backspace, Enter, Tab, a shortcut) is the
 * writer's own act and ends it.
 */
export function keepsTheHold(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'isComposing'>,
): boolean {
  if (event.isComposing || KEYS_ON_THE_WAY_TO_A_CHARACTER.has(event.key)) return true;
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
  };
  return [
    holding,
    filter,
    // Observers hear every key before any handler of the editor's, and whatever those do with it.
    EditorView.domEventObservers({
      keydown: (event, view) => {
        if (!keepsTheHold(event)) letGo(view);
      },
    }),
    // A press anywhere on the editor, the margins beside and below the page included: the editor
    // itself hears only presses on the text, and a press in a margin still moves the engine's caret
    // into it, where the writer then expects to type.
    ViewPlugin.define((view) => {
      const press = () => letGo(view);
      view.dom.addEventListener('mousedown', press, true);
      view.dom.addEventListener('touchstart', press, { capture: true, passive: true });
      return {
        destroy: () => {
          view.dom.removeEventListener('mousedown', press, true);
          view.dom.removeEventListener('touchstart', press, true);
        },
      };
    }),
  ];
}
