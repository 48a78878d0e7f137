import type { EditorView } from '@codemirror/view';

/** What Enter should start the next line with, and whether the current item is empty. */
export interface ListPrefix {
  prefix: string;
  empty: boolean;
}

// Groups: 1 indentation, 2 marker, 3 number, 4 delimiter, 5 task box.
const listLine = /^(\s*)(>\s?|[-*+]\s|(\d+)([.)])\s)(\[[ xX]\]\s)?/;

export function nextListPrefix(lineText: string): ListPrefix | null {
  const m = listLine.exec(lineText);
  if (!m) return null;
  const [whole, indent, marker, number, delimiter, task] = m;
  let next: string;
  // BigInt keeps a long run of digits exact ("99999999999999999." gives the next number, not a rounded one).
  if (number !== undefined) next = `${BigInt(number) + 1n}${delimiter} `;
  else if (marker.startsWith('>')) next = '> ';
  else next = marker;
  return {
    prefix: indent + next + (task ? '[ ] ' : ''),
    empty: lineText.slice(whole.length).trim() === '',
  };
}

/**
 * Enter at the end of a list, quote or task line: continue it, or end the list
 * when the item is empty. Declines (so the plain Enter runs) anywhere else.
 */
export function continueList(view: EditorView): boolean {
  const { state } = view;
  const range = state.selection.main;
  if (!range.empty) return false;
  const line = state.doc.lineAt(range.head);
  if (range.head !== line.to) return false;
  const next = nextListPrefix(line.text);
  if (!next) return false;
  if (next.empty) {
    view.dispatch({
      changes: { from: line.from, to: line.to, insert: '' },
      selection: { anchor: line.from },
      userEvent: 'delete',
    });
    return true;
  }
  const insert = state.lineBreak + next.prefix;
  view.dispatch({
    changes: { from: range.head, insert },
    selection: { anchor: range.head + insert.length },
    scrollIntoView: true,
    userEvent: 'input',
  });
  return true;
}
