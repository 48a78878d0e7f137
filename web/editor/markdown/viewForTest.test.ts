import { expect, it } from 'vitest';
import { syntaxTree } from '@codemirror/language';
import { viewForTest } from './viewForTest';

// CodeMirror's first parse of a state stops after the first 3,000 characters (and, on a busy
// machine, wherever its few milliseconds run out), and `syntaxTree` keeps giving that cut tree for
// the state: the stand-in must hand its tests a state whose tree reaches the end of the text.
it('gives a state whose tree covers the whole of a long text', () => {
  const { state } = viewForTest('|' + 'words '.repeat(2_000) + '\n\n**last**').view;
  expect(syntaxTree(state).length).toBe(state.doc.length);
  const names: string[] = [];
  syntaxTree(state).iterate({ from: state.doc.length - 8, enter: (node) => void names.push(node.name) });
  expect(names).toContain('StrongEmphasis');
});
