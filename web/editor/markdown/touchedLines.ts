import type { EditorState } from '@codemirror/state';

/**
 * Line numbers that any selection range reaches, cursors included. These
 * lines show their Markdown source; all others are drawn as they will read.
 */
export function touchedLines(state: EditorState): Set<number> {
  const lines = new Set<number>();
  for (const range of state.selection.ranges) {
    const last = state.doc.lineAt(range.to).number;
    for (let n = state.doc.lineAt(range.from).number; n <= last; n++) lines.add(n);
  }
  return lines;
}
