// Focus mode (the paragraph being written stands out) and typewriter mode
// (the cursor line is kept at the vertical centre).
import type { Range } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

const here = Decoration.line({ class: 'cm-here' });
const para = Decoration.line({ class: 'cm-para' });
const dim = Decoration.line({ class: 'cm-dim' });

const isBlank = (text: string) => text.trim() === '';

/** `cm-here` on the cursor line, `cm-para` on the rest of its paragraph, `cm-dim` elsewhere; visible lines only. */
export function focusDecorations(view: EditorView): DecorationSet {
  const { doc } = view.state;
  const cursor = doc.lineAt(view.state.selection.main.head).number;
  const ranges = view.visibleRanges;
  // Walk outwards from the cursor line: a paragraph ends where a blank line begins. Lines beyond the
  // visible ones get no class, so the walk stops there too (a paragraph may be thousands of lines).
  const top = ranges.length > 0 ? doc.lineAt(ranges[0].from).number : cursor;
  const bottom = ranges.length > 0 ? doc.lineAt(ranges[ranges.length - 1].to).number : cursor;
  let first = cursor;
  while (first > Math.max(1, top) && !isBlank(doc.line(first - 1).text)) first--;
  let last = cursor;
  while (last < Math.min(doc.lines, bottom) && !isBlank(doc.line(last + 1).text)) last++;

  const lines: Range<Decoration>[] = [];
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = doc.lineAt(pos);
      const deco = line.number === cursor ? here : line.number >= first && line.number <= last ? para : dim;
      lines.push(deco.range(line.from));
      pos = line.to + 1;
    }
  }
  return Decoration.set(lines);
}

export const focusMode = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = focusDecorations(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.selectionSet || update.viewportChanged) {
        this.decorations = focusDecorations(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

export const typewriterMode = ViewPlugin.fromClass(
  class {
    frame = 0;
    constructor(readonly view: EditorView) {}
    update(update: ViewUpdate) {
      if (!update.selectionSet && !update.docChanged) return;
      // Scrolling waits for the next frame: a view may not be updated from within its own update.
      cancelAnimationFrame(this.frame);
      this.frame = requestAnimationFrame(() => {
        this.frame = 0;
        const head = this.view.state.selection.main.head;
        this.view.dispatch({ effects: EditorView.scrollIntoView(head, { y: 'center' }) });
      });
    }
    destroy() {
      cancelAnimationFrame(this.frame);
    }
  },
);
