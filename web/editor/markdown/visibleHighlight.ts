// The editor's syntax colouring. CodeMirror's own highlighter walks the top
// level of the syntax tree from the chapter's start up to the visible text
// every time the tree changes, i.e. on every key: in a 10 MB chapter that is
// a hundred thousand blocks per key. This one finds the visible top-level
// blocks by position and colours each of them alone, which gives the same
// marks, since the Document node itself has no style of its own.
import { syntaxTree, type HighlightStyle } from '@codemirror/language';
import { Prec, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import { Tree } from '@lezer/common';
import { highlightTree, type Highlighter } from '@lezer/highlight';

/**
 * Calls `put` for each styled stretch of `tree` between `from` and `to`, as `highlightTree` does,
 * but reads only the top-level nodes that reach into that stretch.
 */
export function highlightStretch(
  tree: Tree,
  highlighter: Highlighter,
  put: (from: number, to: number, classes: string) => void,
  from: number,
  to: number,
) {
  // A highlighter for another language colours nothing here.
  if (highlighter.scope && !highlighter.scope(tree.type)) return;
  // A top node with a style of its own would colour the text between its children too.
  let topStyled = false;
  highlightTree(new Tree(tree.type, [], [], 1), highlighter, () => (topStyled = true));
  if (topStyled) {
    highlightTree(tree, highlighter, put, from, to);
    return;
  }
  const cursor = tree.cursor();
  if (!cursor.childAfter(from)) return;
  do {
    if (cursor.from >= to) break;
    const start = cursor.from;
    const node = cursor.tree ?? cursor.node.toTree();
    highlightTree(
      node,
      highlighter,
      (a, b, classes) => put(a + start, b + start, classes),
      Math.max(from, start) - start,
      Math.min(to, cursor.to) - start,
    );
  } while (cursor.nextSibling());
}

/** Syntax colouring of the visible text with `style`, as CodeMirror's `syntaxHighlighting` gives it. */
export function visibleHighlighting(style: HighlightStyle): Extension {
  const marks: Record<string, Decoration> = Object.create(null);
  const build = (view: EditorView, tree: Tree): DecorationSet => {
    if (!tree.length) return Decoration.none;
    const builder = new RangeSetBuilder<Decoration>();
    for (const { from, to } of view.visibleRanges)
      highlightStretch(
        tree,
        style,
        (a, b, classes) => builder.add(a, b, (marks[classes] ??= Decoration.mark({ class: classes }))),
        from,
        to,
      );
    return builder.finish();
  };

  const plugin = ViewPlugin.fromClass(
    class {
      tree: Tree;
      decorations: DecorationSet;
      decoratedTo: number;
      constructor(view: EditorView) {
        this.tree = syntaxTree(view.state);
        this.decorations = build(view, this.tree);
        this.decoratedTo = view.viewport.to;
      }
      update(update: ViewUpdate) {
        const tree = syntaxTree(update.state);
        const { viewport } = update.view;
        const decoratedTo = update.changes.mapPos(this.decoratedTo, 1);
        // A tree that does not reach the end of the visible text yet (the parse is behind): keep
        // the marks there are until it does, as CodeMirror's own highlighter does.
        if (tree.length < viewport.to && tree.type === this.tree.type && decoratedTo >= viewport.to) {
          this.decorations = this.decorations.map(update.changes);
          this.decoratedTo = decoratedTo;
        } else if (tree !== this.tree || update.viewportChanged) {
          this.tree = tree;
          this.decorations = build(update.view, tree);
          this.decoratedTo = viewport.to;
        }
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
  return [Prec.high(plugin), style.module ? EditorView.styleModule.of(style.module) : []];
}
