import { describe, expect, it } from 'vitest';
import { wordCount } from './model';
import { makeItem, type BookItem } from './model';
import {
  countEditedItem,
  countWords,
  countWordsAfterEdit,
  editWindow,
  isSpaceCode,
  itemWords,
  wordCountAfterEdit,
  type TextEdit,
} from './wordCounts';

const guided = '# One\n\n<!-- Say where we are. -->\n\nThe harbour at dawn.\n';

describe('wordCountAfterEdit', () => {
  it('agrees with the regular expression on every code unit', () => {
    const wrong: number[] = [];
    for (let code = 0; code <= 0xffff; code++) {
      if (isSpaceCode(code) !== /\s/u.test(String.fromCharCode(code))) wrong.push(code);
    }
    expect(wrong).toEqual([]);
  });

  // Edits written as [before, after]; each pair is counted both ways.
  it.each([
    ['the tide', 'the tides'],
    ['the tide', 'the  tide'],
    ['the tide', 'thetide'],
    ['the tide', 'the tide '],
    ['', 'a'],
    [' ', ' a '],
    ['a\u00a0b', 'a\u00a0\u00a0b'],
    ['a b c', 'a b c d e'],
    ['one two three', 'one three'],
    ['word', 'w\u3000ord'],
    [guided, guided.replace('The harbour', 'The old harbour')],
    [guided, guided.replace('# One', '# One more')],
    [guided, guided.replace('-->', '- ->')],
    [guided, guided.replace('-->\n\n', '-->')],
    [guided, guided.replace('-->\n\n', '-->\n\nx')],
    [guided, guided.replace('<!--', '<!-')],
    [guided, guided.replace('\n\n<!--', ' x<!--')],
    [guided, guided.replace('Say where', 'Say where exactly')],
    ['a <!-- b', 'a <!-- b -->c'],
    ['a<!-- b -->c', 'a<!-- b -->\nc'],
    ['a -->', 'a <!-- -->'],
    ['x\n<!-- a -->\n<!-- b -->\ny', 'x\n<!-- a -->\n<!-- b -->y'],
    ['\u{1F600} a', '\u{1F600}\u{1F601} a'],
  ])('counts %j → %j like the whole count', (before, after) => {
    expect(wordCountAfterEdit(before, wordCount(before), after)).toBe(wordCount(after));
    expect(wordCountAfterEdit(after, wordCount(after), before)).toBe(wordCount(before));
  });

  it('keeps the whole count through a long run of random edits', () => {
    const pieces = ['a', 'b', ' ', '\n', '\t', '<!--', '-->', '\n\n', '#', '\u00a0', 'word'];
    let seed = 7;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    // Long enough that the common start and end span many compared blocks.
    let text = 'the light fell\n\n'.repeat(200) + guided + 'on the quay'.repeat(100);
    let words = wordCount(text);
    for (let step = 0; step < 3000; step++) {
      const from = next(text.length + 1);
      const to = Math.min(text.length, from + next(4));
      const insert = Array.from({ length: next(3) }, () => pieces[next(pieces.length)]).join('');
      const edited = text.slice(0, from) + insert + text.slice(to);
      words = wordCountAfterEdit(text, words, edited);
      expect(words).toBe(wordCount(edited));
      text = edited;
    }
  });
});

describe('countWords', () => {
  it('gives the whole count for a body and for each edit of it', () => {
    const body = 'the light fell\n\n'.repeat(50) + guided;
    expect(countWords(body)).toBe(wordCount(body));
    const typed = body + ' and more';
    expect(countWordsAfterEdit(body, typed)).toBe(wordCount(typed));
    expect(countWords(typed)).toBe(wordCount(typed));
    expect(countWordsAfterEdit(typed, body)).toBe(wordCount(body));
  });
});

/** `text` with [from, to) replaced by `insert`, and the edit as the editor describes it. */
function edited(text: string, from: number, to: number, insert: string): { text: string; edit: TextEdit } {
  const next = text.slice(0, from) + insert + text.slice(to);
  const toNew = from + insert.length;
  return {
    text: next,
    edit: {
      from,
      toOld: to,
      toNew,
      before: text.slice(...editWindow(text.length, from, to)),
      after: next.slice(...editWindow(next.length, from, toNew)),
    },
  };
}

describe('countEditedItem', () => {
  // How each random edit is described: not at all, exactly, as a wider stretch than the change (as
  // the editor does for two changes far apart), or by one that cannot turn the old text into the
  // new (which must be ignored).
  it.each(['none', 'exact', 'wide', 'stale'] as const)(
    'keeps the whole count through random edits described %s',
    (told) => {
      const pieces = [
        'a',
        'b',
        ' ',
        '\n',
        '\t',
        '<!--',
        '-->',
        '\n\n',
        '#',
        '\u00a0',
        'word',
        '<!-',
        '->',
        '-',
      ];
      let seed = 11;
      const next = (n: number) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed % n;
      };
      let item: BookItem = makeItem(
        'chapter',
        '',
        'the light fell\n\n'.repeat(40) + guided + 'on the quay '.repeat(40),
      );
      expect(itemWords(item)).toBe(wordCount(item.body));
      for (let step = 0; step < 1500; step++) {
        const text = item.body;
        const from = next(text.length + 1);
        const to = Math.min(text.length, from + next(4));
        const insert = Array.from({ length: next(3) }, () => pieces[next(pieces.length)]).join('');
        let change = edited(text, from, to, insert);
        if (told === 'wide') {
          const start = Math.max(0, from - next(30));
          const grow = Math.min(next(30), text.length - to);
          const wide = edited(
            text,
            start,
            to + grow,
            text.slice(start, from) + insert + text.slice(to, to + grow),
          );
          change = { text: change.text, edit: wide.edit };
        }
        if (told === 'stale') change.edit.toNew += 1 + next(3);
        const nextItem = { ...item, body: change.text };
        const difference = countEditedItem(item, nextItem, told === 'none' ? undefined : change.edit);
        expect(itemWords(nextItem)).toBe(wordCount(change.text));
        expect(difference).toBe(wordCount(change.text) - wordCount(text));
        item = nextItem;
      }
    },
    30_000,
  );
});
