import type { Text } from '@codemirror/state';

// The editor keeps its text as a tree of line blocks and, after an edit, shares every block the
// edit did not touch with the tree before it. Joining the whole tree into one string costs time in
// proportion to the text, and so does the engine's copying of such a string into one piece on its
// first read. Each block's text is therefore kept with the block and a branch's text is its
// blocks' texts joined without copying, so the text after a keystroke costs the blocks on the path
// to the change; only a reader of the whole text (the save) pays for one copy.
const texts = new WeakMap<Text, string>();

/** The whole text of `doc`, the same as `doc.toString()`. */
export function docText(doc: Text): string {
  let text = texts.get(doc);
  if (text === undefined) {
    const children = doc.children;
    if (children === null) {
      text = doc.sliceString(0);
    } else {
      text = docText(children[0]);
      // `+` joins without copying; a join of an array would copy every block.
      for (let i = 1; i < children.length; i++) text = text + '\n' + docText(children[i]);
    }
    texts.set(doc, text);
  }
  return text;
}
