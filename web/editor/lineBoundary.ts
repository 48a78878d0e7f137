// Home and End by the order of the text, not of the screen. CodeMirror's own
// keys look for the row's edge on screen and take the position drawn there,
// which in a right-to-left line that starts with digits ("123 رقم") is the
// far side of the digits: the digits run left to right at the line's right
// edge, so the position at that edge is the one after them, and Home then
// typing wrote "123A …". Here the row's ends are its first and last positions
// in the text, found from which screen row each position stands on; the rest
// of the usual behaviour stays: Home goes to the start of the screen row of a
// wrapped line, and from there to the start of the line, stopping first after
// its indentation; End likewise to the row's end and then the line's.
import { EditorSelection, type SelectionRange } from '@codemirror/state';
import { BlockType, type BlockInfo, type Command, type EditorView } from '@codemirror/view';

interface Stretch {
  from: number;
  to: number;
}

/** Thrown when a position of the line has no place on screen (a line drawn in part). */
class NotDrawn extends Error {}

/**
 * The first and last positions in the text of the screen row that holds the cursor at `head`
 * (attached to the character before it when `assoc` is negative). A wrapped line breaks in the
 * text's order, so each row holds one stretch of the line, and the rows stand one below the other
 * in that order whatever the direction of their letters.
 */
function rowAt(view: EditorView, head: number, assoc: number, line: Stretch): Stretch {
  const at = (pos: number, side: -1 | 1) => {
    const box = view.coordsAtPos(pos, side);
    if (!box) throw new NotDrawn();
    return box;
  };
  const cursor = at(head, assoc < 0 ? -1 : 1);
  const middle = (cursor.top + cursor.bottom) / 2;
  // The last position before the row, then the first after it, each by halving: a position on
  // an earlier row ends above the middle of the cursor's row, one on a later row starts below it.
  let before = line.from - 1;
  for (let high = head; high - before > 1;) {
    const mid = Math.floor((before + high) / 2);
    if (at(mid, 1).bottom <= middle) before = mid;
    else high = mid;
  }
  let after = line.to + 1;
  for (let low = head; after - low > 1;) {
    const mid = Math.ceil((low + after) / 2);
    if (at(mid, -1).top >= middle) after = mid;
    else low = mid;
  }
  return { from: before + 1, to: after - 1 };
}

/**
 * The stretch of text drawn as one line around `pos`: the line itself, or the part of it between
 * the block widgets (a picture, a formula) drawn inside it.
 */
function textBlockAt(view: EditorView, pos: number): { from: number; to: number; text: boolean } {
  const block = view.lineBlockAt(pos);
  if (Array.isArray(block.type)) {
    const part = (block.type as readonly BlockInfo[]).find(
      (inner) => inner.type === BlockType.Text && inner.from <= pos && pos <= inner.to,
    );
    if (part) return { from: part.from, to: part.to, text: true };
  }
  return { from: block.from, to: block.to, text: block.type === BlockType.Text };
}

/** Where Home (`forward` false) or End takes a cursor at `range`'s head. */
function boundary(view: EditorView, range: SelectionRange, forward: boolean): SelectionRange {
  const block = textBlockAt(view, range.head);
  const line = { from: block.from, to: block.to };
  let row = line;
  if (block.text && view.lineWrapping) {
    try {
      row = rowAt(view, range.head, range.assoc, line);
    } catch (error) {
      if (!(error instanceof NotDrawn)) throw error;
    }
  }
  let target = forward ? row.to : row.from;
  // Already at the row's end: on to the line's.
  if (target === range.head) target = forward ? line.to : line.from;
  if (!forward && target === line.from && line.to > line.from) {
    const indent = /^\s*/.exec(view.state.sliceDoc(line.from, Math.min(line.from + 100, line.to)))![0].length;
    if (indent && range.head !== line.from + indent) target = line.from + indent;
  }
  // A cursor at a row's end stays on that row rather than showing at the start of the next.
  return EditorSelection.cursor(target, forward ? -1 : 1);
}

function move(view: EditorView, forward: boolean): boolean {
  const { state } = view;
  const selection = EditorSelection.create(
    state.selection.ranges.map((range) => boundary(view, range, forward)),
    state.selection.mainIndex,
  );
  if (selection.eq(state.selection, true)) return false;
  view.dispatch({ selection, scrollIntoView: true, userEvent: 'select' });
  return true;
}

function extend(view: EditorView, forward: boolean): boolean {
  const { state } = view;
  const selection = EditorSelection.create(
    state.selection.ranges.map((range) => {
      // A selection that has no direction of its own grows from the end away from the key.
      if (range.undirectional && range.head >= range.anchor !== forward) {
        range = EditorSelection.range(range.head, range.anchor);
      }
      const moved = boundary(view, range, forward);
      return EditorSelection.range(range.anchor, moved.head, undefined, undefined, moved.assoc);
    }),
    state.selection.mainIndex,
  );
  if (selection.eq(state.selection)) return false;
  view.dispatch({ selection, scrollIntoView: true, userEvent: 'select' });
  return true;
}

/** Home: the start of the screen row in the text's order, then of the line (after its indentation first). */
export const moveToLineStart: Command = (view) => move(view, false);
/** End: the end of the screen row in the text's order, then of the line. */
export const moveToLineEnd: Command = (view) => move(view, true);
/** Shift+Home: the selection's head as Home moves the cursor. */
export const selectToLineStart: Command = (view) => extend(view, false);
/** Shift+End: the selection's head as End moves the cursor. */
export const selectToLineEnd: Command = (view) => extend(view, true);
