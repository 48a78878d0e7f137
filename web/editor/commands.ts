// The editing commands behind the formatting toolbar and the editor's own
// keys. Each makes one change computed from the current text, gives the editor
// focus and reports success, so odd text can never make one fail.
import type { EditorView } from '@codemirror/view';

/** Surround the selection (or the word at the cursor) with `marker`, or take the marker away again. */
export function toggleWrap(view: EditorView, marker: string): boolean {
  const { state } = view;
  let { from, to } = state.selection.main;
  if (from === to) {
    const word = state.wordAt(from);
    if (word) ({ from, to } = word);
  }
  const n = marker.length;
  const before = from >= n ? state.sliceDoc(from - n, from) : '';
  const after = to + n <= state.doc.length ? state.sliceDoc(to, to + n) : '';
  if (before === marker && after === marker) {
    view.dispatch({
      changes: [
        { from: from - n, to: from },
        { from: to, to: to + n },
      ],
      selection: { anchor: from - n, head: to - n },
      userEvent: 'input',
    });
  } else {
    view.dispatch({
      changes: { from, to, insert: marker + state.sliceDoc(from, to) + marker },
      selection: { anchor: from + n, head: to + n },
      userEvent: 'input',
    });
  }
  view.focus();
  return true;
}

// The block prefixes the toolbar knows. The task box takes "X" as well as "x":
// list continuation and the task box accept both, so a "- [X]" line must toggle
// like a "- [x]" line instead of gaining a second prefix.
const linePrefix = /^(#{1,6} |> |- \[[ xX]\] |- |\d+\. )/;

/** Give the head's line `prefix`, replacing the prefix it has; the same prefix again removes it. */
export function toggleLinePrefix(view: EditorView, prefix: string): boolean {
  const { state } = view;
  const line = state.doc.lineAt(state.selection.main.head);
  const current = linePrefix.exec(line.text)?.[0] ?? '';
  view.dispatch({
    changes: {
      from: line.from,
      to: line.from + current.length,
      insert: current === prefix ? '' : prefix,
    },
    userEvent: 'input',
  });
  view.focus();
  return true;
}

/** A rule in a paragraph of its own after the head's line. */
export function insertHr(view: EditorView): boolean {
  const { state } = view;
  const line = state.doc.lineAt(state.selection.main.head);
  const insert = '\n\n---\n\n';
  view.dispatch({
    changes: { from: line.to, insert },
    selection: { anchor: line.to + insert.length },
    scrollIntoView: true,
    userEvent: 'input',
  });
  view.focus();
  return true;
}

const defaultLinkLabel = 'bağlantı';
const linkTarget = 'https://';

/** A link around the selection with its address selected, ready to be typed over. */
export function insertLink(view: EditorView): boolean {
  const { state } = view;
  const { from, to } = state.selection.main;
  const label = from === to ? defaultLinkLabel : state.sliceDoc(from, to);
  const targetFrom = from + label.length + 3;
  view.dispatch({
    changes: { from, to, insert: `[${label}](${linkTarget})` },
    selection: { anchor: targetFrom, head: targetFrom + linkTarget.length },
    userEvent: 'input',
  });
  view.focus();
  return true;
}

/** `text` as a paragraph of its own after the head's line (no blank line above an empty line). */
export function insertParagraphAfter(view: EditorView, text: string): boolean {
  const { state } = view;
  const line = state.doc.lineAt(state.selection.main.head);
  const insert = (line.length > 0 ? '\n\n' : '') + text + '\n\n';
  view.dispatch({
    changes: { from: line.to, insert },
    selection: { anchor: line.to + insert.length },
    scrollIntoView: true,
    userEvent: 'input',
  });
  view.focus();
  return true;
}
