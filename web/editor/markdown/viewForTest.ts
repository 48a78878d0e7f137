// A stand-in for the editor view in Node tests: the editing commands and the
// decoration builders only read the state, dispatch and ask for focus.
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, type Extension, type TransactionSpec } from '@codemirror/state';
import type { DecorationSet, EditorView } from '@codemirror/view';
import { markdownLanguage } from './markdownSetup';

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
  let state = EditorState.create({
    doc,
    selection: EditorSelection.single(anchor, head),
    extensions: [markdownLanguage, extensions],
  });
  ensureSyntaxTree(state, state.doc.length, 5000);
  const view = {
    get state() {
      return state;
    },
    get visibleRanges() {
      return [{ from: 0, to: state.doc.length }];
    },
    dispatch(...specs: TransactionSpec[]) {
      state = state.update(...specs).state;
      ensureSyntaxTree(state, state.doc.length, 5000);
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
