// Text of the open chapter that changed outside the editor (another page of the library wrote it)
// comes in as an edit of the running editor, never as a new editor: the caret, the selection, the
// undo history and any key typed meanwhile stay where the writer left them.
import { Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { textChanges } from '../store';
import { docText } from './docText';

/**
 * Brings `text` into the view as the word-sized changes that turn the editor's text into it; the
 * selection is mapped through them, so a caret beside words that stayed stays beside them. The
 * change is not the writer's, so undo does not take it back.
 */
export function takeOutsideText(view: EditorView, text: string): void {
  const changes = textChanges(docText(view.state.doc), text);
  if (changes.length === 0) return;
  view.dispatch({
    changes,
    annotations: [Transaction.addToHistory.of(false), Transaction.remote.of(true)],
  });
}
