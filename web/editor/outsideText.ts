// Text of the open chapter that changed outside the editor (another page of the library wrote it)
// comes in as one edit of the running editor, never as a new editor: the caret, the selection, the
// undo history and any key typed meanwhile stay where the writer left them.
import { Transaction } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { docText } from './docText';

/** The one range of `doc` that must be replaced to give `next`, or null when they are equal. */
export function changedRange(doc: string, next: string): { from: number; to: number; insert: string } | null {
  if (doc === next) return null;
  const shorter = Math.min(doc.length, next.length);
  let head = 0;
  while (head < shorter && doc.charCodeAt(head) === next.charCodeAt(head)) head += 1;
  let tail = 0;
  while (
    tail < shorter - head &&
    doc.charCodeAt(doc.length - 1 - tail) === next.charCodeAt(next.length - 1 - tail)
  ) {
    tail += 1;
  }
  return { from: head, to: doc.length - tail, insert: next.slice(head, next.length - tail) };
}

/**
 * Brings `text` into the view as one change of the smallest differing range; the selection is
 * mapped through it. The change is not the writer's, so undo does not take it back.
 */
export function takeOutsideText(view: EditorView, text: string): void {
  const change = changedRange(docText(view.state.doc), text);
  if (change === null) return;
  view.dispatch({
    changes: change,
    annotations: [Transaction.addToHistory.of(false), Transaction.remote.of(true)],
  });
}
