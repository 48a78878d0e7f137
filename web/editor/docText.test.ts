import { Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { docText } from './docText';

describe('docText', () => {
  it('is the whole text of a large document through many edits anywhere', () => {
    const lines = Array.from({ length: 2000 }, (_, n) => (n % 7 === 0 ? '' : `line ${n} of the harbour`));
    let doc = Text.of(lines);
    expect(docText(doc)).toBe(doc.toString());
    let seed = 5;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const inserts = ['x', '\n', '\n\n', 'a line\nand another', ''];
    for (let step = 0; step < 150; step++) {
      const from = next(doc.length + 1);
      const to = Math.min(doc.length, from + next(step % 50 === 0 ? 8000 : 5));
      doc = doc.replace(from, to, Text.of(inserts[next(inserts.length)].split('\n')));
      expect(docText(doc)).toBe(doc.toString());
    }
  });

  it.each([[''], ['one line'], ['\n'], ['a\nb\n']])('gives %j back', (text) => {
    expect(docText(Text.of(text.split('\n')))).toBe(text);
  });
});
