// Each line of a chapter takes its direction from its own first letter, so a
// Latin line in an Arabic book runs left to right and an Arabic line in an
// English book right to left; headings, list items and quotes alike, since
// their marks are not letters. The direction is set on the line element
// itself: the editor reads each line's computed direction to move the cursor
// (the arrows and word moves), which a style that only changes how the line
// is drawn would leave at the book's direction.
import { RangeSetBuilder } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';

export type LineDirection = 'ltr' | 'rtl';

// Scripts whose letters are right to left in the Unicode bidirectional algorithm.
const rightToLeftLetter =
  /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}\p{Script=Yezidi}]/u;
const letter = /\p{L}/u;

/** The direction of a line's first letter; null for a line without letters, which keeps the book's. */
export function lineDirection(text: string): LineDirection | null {
  const first = letter.exec(text);
  if (!first) return null;
  return rightToLeftLetter.test(first[0]) ? 'rtl' : 'ltr';
}

const lineDecorations = {
  ltr: Decoration.line({ attributes: { dir: 'ltr' } }),
  rtl: Decoration.line({ attributes: { dir: 'rtl' } }),
};

function directions(view: EditorView): DecorationSet {
  const builder = new RangeSetBuilder<Decoration>();
  for (const { from, to } of view.visibleRanges) {
    for (let pos = from; pos <= to;) {
      const line = view.state.doc.lineAt(pos);
      const dir = lineDirection(line.text);
      if (dir) builder.add(line.from, line.from, lineDecorations[dir]);
      pos = line.to + 1;
    }
  }
  return builder.finish();
}

/** Gives every visible line with a letter the direction of its first letter. */
export const lineDirections = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = directions(view);
    }
    update(update: ViewUpdate) {
      if (update.docChanged || update.viewportChanged) this.decorations = directions(update.view);
    }
  },
  { decorations: (plugin) => plugin.decorations },
);
