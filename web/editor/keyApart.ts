// The first key of a writer who goes on typing in a page opened again after its process ended,
// where keys were lost at the caret: the word before the caret is then not the one the writer is
// typing, and a key that joined it would make one word of two ("12345" becoming "123455"). A space
// keeps them apart, once, before the writer's first key: a writer who goes on with a space or a
// stop, or who places the caret first, gets nothing added, and neither does a caret inside a word,
// where a space would cut the writer's own word in two.
import { EditorSelection, StateField, Transaction, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

// What a word typed on would be joined to: the end of a word, or of a sentence or clause.
const JOINS_AFTER = /[\p{L}\p{N}\p{M}\p{Pe}\p{Pf}.,;:!?…]$/u;
const WORD_START = /^[\p{L}\p{N}]/u;
// Scripts written without spaces between words are never given one.
const UNSPACED = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Thai}]/u;

/** Whether `typed`, put right after `before`, would join the word (or sentence) it ends with. */
export function wouldJoin(before: string, typed: string): boolean {
  const last = before.slice(-1);
  const first = typed.slice(0, 1);
  return JOINS_AFTER.test(last) && WORD_START.test(first) && !UNSPACED.test(last) && !UNSPACED.test(first);
}

/**
 * Whether the writer's first key, `typed` at a caret between `before` and `after`, is kept apart by
 * a space: when it would join the word before, unless a letter or digit stands right after the
 * caret. That caret is inside a word (or at its start), which a space would cut in two.
 */
export function keepsApart(before: string, typed: string, after: string): boolean {
  return wouldJoin(before, typed) && !WORD_START.test(after);
}

/**
 * Keeps the writer's first typed key apart from the word before the caret; the first act of the
 * writer of any kind (a key, a click, a deletion) ends it.
 */
export function firstKeyApart(): Extension {
  const waiting = StateField.define<boolean>({
    create: () => true,
    update: (value, tr) => value && !tr.annotation(Transaction.userEvent),
  });
  return [
    waiting,
    EditorView.inputHandler.of((view, from, to, text) => {
      const { state } = view;
      if (!state.field(waiting) || view.composing || from !== to) return false;
      const caret = state.selection.main;
      if (!caret.empty || caret.head !== from) return false;
      const before = state.doc.sliceString(Math.max(0, from - 2), from);
      if (!keepsApart(before, text, state.doc.sliceString(from, from + 2))) return false;
      const insert = ' ' + text;
      view.dispatch({
        changes: { from, insert },
        selection: EditorSelection.cursor(from + insert.length),
        scrollIntoView: true,
        userEvent: 'input.type',
      });
      return true;
    }),
  ];
}
