// A stand-in for the editor view in Node tests: the editing commands and the
// decoration builders only read the state, dispatch and ask for focus.
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import type { DecorationSet, EditorView } from '@codemirror/view';
import { markdownLanguage } from './markdownSetup';

/**
 * How long a test lets a parse run before it counts as a fault: a bound the parse of a test's text
 * never meets even on a busy machine, where CodeMirror's own budget of a few milliseconds per state
 * ends the parse long before the text's end.
 */
export const PARSE_TO_END = 60_000;

/**
 * `state` as one made after a finished parse: its tree covers the whole text. `ensureSyntaxTree`
 * only advances the parse the state shares with its successors, while `syntaxTree` (which the tests
 * and the decoration builders read) keeps the tree the state was made with, cut off wherever the
 * first parse ran out of time; the next state takes the finished one.
 */
export function fullyParsed(state: EditorState): EditorState {
  if (!ensureSyntaxTree(state, state.doc.length, PARSE_TO_END)) {
    throw new Error(`the parse did not reach the end of the text in ${PARSE_TO_END} ms`);
  }
  return state.update({}).state;
}

export interface ViewForTest {
  view: EditorView;
  /** The text, with "|" at the cursor or "[" and "]" around the selection. */
  shown(): string;
}

/** A view on `marked`, where "|" is the cursor or "[...]" the selection (both markers are removed). */
export function viewForTest(marked: string, extensions: Extension = []): ViewForTest {
  let doc = marked;
  let anchor = 0;
  let head = 0;
  const open = marked.indexOf('[[');
  if (open >= 0) {
    const close = marked.indexOf(']]', open);
    doc = marked.slice(0, open) + marked.slice(open + 2, close) + marked.slice(close + 2);
    anchor = open;
    head = close - 2;
  } else if (marked.includes('|')) {
    anchor = head = marked.indexOf('|');
    doc = marked.slice(0, anchor) + marked.slice(anchor + 1);
  }
  let state = fullyParsed(
    EditorState.create({
      doc,
      selection: EditorSelection.single(anchor, head),
      extensions: [markdownLanguage, extensions],
    }),
  );
  const view = {
    get state() {
      return state;
    },
    get visibleRanges() {
      return [{ from: 0, to: state.doc.length }];
    },
    dispatch(...specs: TransactionSpec[]) {
      state = fullyParsed(state.update(...specs).state);
    },
    focus() {},
  } as unknown as EditorView;
  return {
    view,
    shown() {
      const { from, to } = state.selection.main;
      const text = state.doc.toString();
      if (from === to) return text.slice(0, from) + '|' + text.slice(from);
      return text.slice(0, from) + '[[' + text.slice(from, to) + ']]' + text.slice(to);
    },
  };
}

export interface DrawnLine {
  text: string;
  classes: string[];
}

/**
 * How the lines read with `decorations` applied: replaced ranges vanish or show
 * `widgetText` of their widget; line decorations give the line's classes.
 */
export function drawn(
  view: EditorView,
  decorations: DecorationSet,
  widgetText: (widget: unknown) => string = () => '',
): DrawnLine[] {
  const { doc } = view.state;
  const lines: DrawnLine[] = [];
  for (let n = 1; n <= doc.lines; n++) lines.push({ text: '', classes: [] });
  const replaced: { from: number; to: number; text: string }[] = [];
  decorations.between(0, doc.length, (from, to, deco) => {
    const spec = deco.spec as { class?: string; widget?: unknown };
    if (from === to && to === doc.lineAt(from).from && spec.class !== undefined && !spec.widget) {
      lines[doc.lineAt(from).number - 1].classes.push(...spec.class.split(' '));
    } else {
      replaced.push({ from, to, text: spec.widget ? widgetText(spec.widget) : '' });
    }
  });
  for (let n = 1; n <= doc.lines; n++) {
    const line = doc.line(n);
    let text = '';
    let pos = line.from;
    for (const r of replaced.filter((r) => r.from >= line.from && r.from <= line.to)) {
      text += doc.sliceString(pos, r.from) + r.text;
      pos = r.to;
    }
    lines[n - 1].text = text + doc.sliceString(pos, line.to);
  }
  return lines;
}
