// The live preview: Markdown marks vanish, bullets and task boxes are drawn,
// headings, quotes, rules and finished tasks get their line classes. Lines the
// selection touches keep their source (task boxes excepted). The text never
// changes; everything here is decoration.
import { syntaxTree } from '@codemirror/language';
import type { Range } from '@codemirror/state';
import {
  Decoration,
  type DecorationSet,
  type EditorView,
  ViewPlugin,
  type ViewUpdate,
  WidgetType,
} from '@codemirror/view';
import { touchedLines } from './touchedLines';

export class BulletWidget extends WidgetType {
  override eq(): boolean {
    return true;
  }
  override toDOM(): HTMLElement {
    const span = document.createElement('span');
    span.className = 'cm-bullet';
    span.textContent = '•';
    return span;
  }
}

export class CheckboxWidget extends WidgetType {
  constructor(readonly checked: boolean) {
    super();
  }
  override eq(other: CheckboxWidget): boolean {
    return other.checked === this.checked;
  }
  override toDOM(view: EditorView): HTMLElement {
    const span = document.createElement('span');
    span.className = this.checked ? 'cm-check on' : 'cm-check';
    span.setAttribute('role', 'checkbox');
    span.setAttribute('aria-checked', String(this.checked));
    span.addEventListener('mousedown', (event) => {
      // The editor keeps its selection and focus; the press only flips the box.
      event.preventDefault();
      toggleTaskBox(view, view.posAtDOM(span));
    });
    return span;
  }
  // The editor ignores events here; the box handles its own press.
  override ignoreEvent(): boolean {
    return true;
  }
}

/** Flip the task box "[ ]" that starts at `from`, as an undoable edit. */
export function toggleTaskBox(view: EditorView, from: number): void {
  const mark = view.state.sliceDoc(from + 1, from + 2);
  view.dispatch({
    changes: { from: from + 1, to: from + 2, insert: /x/i.test(mark) ? ' ' : 'x' },
    userEvent: 'input.toggle',
  });
}

/** Syntax nodes removed from view on lines the selection does not touch. */
export const hiddenMarks: ReadonlySet<string> = new Set([
  'HeaderMark',
  'EmphasisMark',
  'QuoteMark',
  'CodeMark',
  'LinkMark',
  'URL',
  'StrikethroughMark',
]);

const hide = Decoration.replace({});
const bullet = Decoration.replace({ widget: new BulletWidget() });
const taskLine = /^\s*[-*+]\s+\[[ xX]\]/;
const bulletMark = /^[-*+]$/;
const atxHeading = /^ATXHeading(\d)$/;

export function previewDecorations(view: EditorView): DecorationSet {
  const { state } = view;
  const doc = state.doc;
  const touched = touchedLines(state);
  const marks: Range<Decoration>[] = [];
  // One line decoration per line, however many classes it collects.
  const lineClasses = new Map<number, Set<string>>();
  const addLineClass = (lineFrom: number, cls: string) => {
    let classes = lineClasses.get(lineFrom);
    if (!classes) lineClasses.set(lineFrom, (classes = new Set()));
    classes.add(cls);
  };
  const hideRange = (from: number, to: number) => {
    if (to > from) marks.push(hide.range(from, to));
  };

  for (const { from, to } of view.visibleRanges) {
    const firstVisible = doc.lineAt(from).number;
    const lastVisible = doc.lineAt(to).number;
    for (let pos = from; pos <= to;) {
      const line = doc.lineAt(pos);
      if (line.length === 0 && !touched.has(line.number)) addLineClass(line.from, 'cm-blank');
      pos = line.to + 1;
    }

    syntaxTree(state).iterate({
      from,
      to,
      enter(node) {
        const name = node.name;
        const line = doc.lineAt(node.from);
        const isTouched = touched.has(line.number);
        const heading = atxHeading.exec(name);
        if (heading) {
          addLineClass(line.from, `cm-h${heading[1]}`);
        } else if (name === 'Blockquote') {
          // Only the quote's lines inside this visible range: a quote of twenty thousand lines
          // would otherwise be walked line by line after every keystroke.
          const first = Math.max(line.number, firstVisible);
          const last = Math.min(doc.lineAt(node.to).number, lastVisible);
          for (let n = first; n <= last; n++) addLineClass(doc.line(n).from, 'cm-quote');
        } else if (name === 'ListMark') {
          if (isTouched) return;
          if (taskLine.test(line.text)) hideRange(node.from, Math.min(node.to + 1, line.to));
          else if (bulletMark.test(state.sliceDoc(node.from, node.to)))
            marks.push(bullet.range(node.from, node.to));
        } else if (name === 'TaskMarker') {
          const checked = /x/i.test(state.sliceDoc(node.from, node.to));
          marks.push(Decoration.replace({ widget: new CheckboxWidget(checked) }).range(node.from, node.to));
          if (checked) addLineClass(line.from, 'cm-done');
        } else if (name === 'HorizontalRule') {
          addLineClass(line.from, 'cm-hr');
          if (!isTouched) hideRange(node.from, node.to);
        } else if (hiddenMarks.has(name) && !isTouched) {
          let end = node.to;
          if ((name === 'HeaderMark' || name === 'QuoteMark') && state.sliceDoc(end, end + 1) === ' ') end++;
          hideRange(node.from, end);
        }
      },
    });
  }

  for (const [lineFrom, classes] of lineClasses) {
    marks.push(Decoration.line({ class: [...classes].join(' ') }).range(lineFrom));
  }
  return Decoration.set(marks, true);
}

/** Whether decorations drawn from the text, the selection and the viewport are out of date. */
export function previewNeedsUpdate(update: ViewUpdate): boolean {
  return (
    update.docChanged ||
    update.selectionSet ||
    update.viewportChanged ||
    // The parser finishes large documents in the background; a newer tree has more to draw.
    syntaxTree(update.startState) !== syntaxTree(update.state)
  );
}

/** A view plugin whose decorations are redrawn by `draw` whenever they may be out of date. */
export function previewPlugin(draw: (view: EditorView) => DecorationSet) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = draw(view);
      }
      update(update: ViewUpdate) {
        if (previewNeedsUpdate(update)) this.decorations = draw(update.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

export const livePreview = previewPlugin(previewDecorations);
