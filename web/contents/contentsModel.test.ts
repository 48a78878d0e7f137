import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../store';
import {
  chapterNumbers,
  conflictCopyCount,
  keepOutline,
  RowWordCounts,
  visibleNotes,
  visibleRows,
  type RowQuery,
} from './contentsModel';

// Items are written as short codes: "P:x" part, "C:x" chapter, "S:x" scene, "X:x" conflict copy,
// "N:x" note, "L:x" plan, and a trailing "!" for a trashed item. The body is the id unless given.
function item(code: string, body?: string): BookItem {
  const trashed = code.endsWith('!');
  const [kind, id] = code.replace('!', '').split(':');
  const base: BookItem = {
    id,
    kind: 'chapter',
    title: '',
    body: body ?? `# ${id}`,
    updated: 0,
    versions: [],
  };
  if (trashed) base.trashed = 1;
  if (kind === 'P') return { ...base, kind: 'part', title: id, body: '' };
  if (kind === 'S') return { ...base, level: 2 };
  if (kind === 'X') return { ...base, title: '__conflict__' };
  if (kind === 'N') return { ...base, title: '__note__' };
  if (kind === 'L') return { ...base, title: '__plan__' };
  return base;
}

function book(codes: (string | [string, string])[], genre?: Book['genre']): Book {
  return {
    id: 'b',
    title: 'B',
    author: '',
    created: 0,
    activeId: '',
    genre,
    items: codes.map((code) => (Array.isArray(code) ? item(code[0], code[1]) : item(code))),
  };
}

const plain: RowQuery = { collapsed: new Set(), field: '', lang: 'en', showCopies: false };

/** Rows as "id@depth", with "+" for a chapter that has scenes under it. */
const rows = (b: Book, query: Partial<RowQuery> = {}) =>
  visibleRows(b, { ...plain, ...query }).map(
    (row) => `${row.item.id}@${row.depth}${row.hasChildren ? '+' : ''}`,
  );

describe('visible rows', () => {
  const structured = book(['P:p', 'C:a', 'C:b', 'S:s', 'N:n', 'L:plan']);
  it.each<[string, Book, Partial<RowQuery>, string[]]>([
    ['a part, two chapters and a scene', structured, {}, ['p@0', 'a@1', 'b@1+', 's@2']],
    ['the folded part hides all below it', structured, { collapsed: new Set(['p']) }, ['p@0']],
    ['the folded chapter hides its scene', structured, { collapsed: new Set(['b']) }, ['p@0', 'a@1', 'b@1+']],
    ['chapters before the first part', book(['C:a', 'S:s', 'P:p', 'C:b']), {}, ['a@0+', 's@1', 'p@0', 'b@1']],
    ['trashed items stay out', book(['C:a', 'C:t!', 'C:b']), {}, ['a@0', 'b@0']],
    ['a conflict copy waits behind its row', book(['C:a', 'X:x']), {}, ['a@0']],
    ['the copies shown', book(['C:a', 'X:x']), { showCopies: true }, ['a@0', 'x@0']],
    [
      'blanks only: the whole tree, folded parts and copies included',
      book(['P:p', 'C:a', 'X:x', 'N:n']),
      { field: '   ', collapsed: new Set(['p']) },
      ['p@0', 'a@1', 'x@1'],
    ],
    [
      'a query lists chapters, scenes and copies only, folding ignored',
      book([
        ['C:a', 'the harbour'],
        ['S:s', 'a harbour scene'],
        ['X:x', 'harbour copy'],
        ['C:b', 'no'],
      ]),
      { field: ' HARBOUR ', collapsed: new Set(['a']) },
      ['a@0+', 's@1', 'x@0'],
    ],
    [
      'a query matching only a note leaves the list empty',
      book(['C:a', ['N:n', 'lighthouse']]),
      { field: 'light' },
      [],
    ],
    [
      'Turkish: I finds ı',
      book([
        ['C:a', 'ılık'],
        ['C:b', 'ilik'],
      ]),
      { field: 'I', lang: 'tr' },
      ['a@0'],
    ],
    [
      'English: I finds i',
      book([
        ['C:a', 'ılık'],
        ['C:b', 'ilik'],
      ]),
      { field: 'I', lang: 'en' },
      ['b@0'],
    ],
  ])('%s', (_name, b, query, expected) => {
    expect(rows(b, query)).toEqual(expected);
  });

  it('searches the shown title as well as the text', () => {
    expect(
      rows(
        book([
          ['C:a', '## *Storm* ##'],
          ['C:b', 'calm'],
        ]),
        { field: 'storm' },
      ),
    ).toEqual(['a@0']);
  });
});

describe('notes while searching', () => {
  const b = book(['C:a', ['N:n', 'lighthouse'], ['N:m', 'other'], 'L:plan', 'N:t!']);
  it.each([
    ['', ['n', 'm']],
    ['  ', ['n', 'm']],
    ['LIGHT', ['n']],
  ])('field %j lists %j', (field, expected) => {
    expect(visibleNotes(b, field, 'en').map((note) => note.id)).toEqual(expected);
  });
});

describe('chapter numbers', () => {
  it.each<[string, Book, Record<string, number>]>([
    ['a note between two chapters', book(['C:a', 'N:n', 'C:b']), { a: 1, b: 2 }],
    [
      'parts, scenes, copies, the plan and trashed chapters take none',
      book(['L:plan', 'P:p', 'C:a', 'S:s', 'X:x', 'C:t!', 'C:b']),
      { a: 1, b: 2 },
    ],
  ])('%s', (_name, b, expected) => {
    expect(Object.fromEntries(chapterNumbers(b))).toEqual(expected);
  });

  it('an accepted conflict copy takes its place in the count, and the copies row counts one fewer', () => {
    const before = book(['C:a', 'X:x', 'C:b']);
    expect(conflictCopyCount(before)).toBe(1);
    // Accepting renames the copy to the empty title: an ordinary chapter.
    const after: Book = {
      ...before,
      items: before.items.map((it) => (it.id === 'x' ? { ...it, title: '' } : it)),
    };
    expect(Object.fromEntries(chapterNumbers(after))).toEqual({ a: 1, x: 2, b: 3 });
    expect(conflictCopyCount(after)).toBe(0);
    expect(rows(after)).toEqual(['a@0', 'x@0', 'b@0']);
  });
});

describe('the outline kept while only texts change', () => {
  const before = book(['P:p', ['C:a', '# Alpha\n\none two'], 'S:s', 'N:n', 'C:b!']);
  const edit = (index: number, change: Partial<BookItem>) =>
    before.items.map((old, at) => (at === index ? { ...old, ...change } : old));

  it.each<[string, BookItem[]]>([
    ['a word typed below the title', edit(1, { body: '# Alpha\n\none two three' })],
    ['the word typed taken back', edit(1, { body: '# Alpha\n\none two' })],
    ['a version taken', edit(1, { versions: [{ t: 1, body: 'x', label: 'manual' }] })],
    ['the save marks', edit(1, { updated: 9, dirty: true, seq: 3 })],
    ['a note written in', edit(3, { body: '# n\n\nmore' })],
    ['a trashed chapter written in', edit(4, { body: '# b\n\nchanged' })],
  ])('%s keeps the outline already drawn', (_, items) => {
    expect(keepOutline(before.items, items)).toBe(before.items);
  });

  it.each<[string, BookItem[]]>([
    ['a chapter title typed in its first line', edit(1, { body: '# Alphabet\n\none two' })],
    ['a part renamed', edit(0, { title: 'q' })],
    ['a chapter made a scene', edit(1, { level: 2 })],
    ['a chapter trashed', edit(1, { trashed: 5 })],
    ['a chapter restored', edit(4, { trashed: undefined })],
    ['a note made a chapter', edit(3, { title: '' })],
    ['a recording added', edit(1, { audio: { id: 'm', name: 'a.ogg', type: 'audio/ogg', size: 1 } })],
    ['two items swapped', [before.items[1], before.items[0], ...before.items.slice(2)]],
    ['an item added', [...before.items, item('C:c')]],
    ['an item purged', before.items.slice(0, 4)],
  ])('%s gives the new items', (_, items) => {
    expect(keepOutline(before.items, items)).toBe(items);
  });

  it('the first list is taken as it is', () => {
    expect(keepOutline(null, before.items)).toBe(before.items);
  });
});

describe("the rows' word counts", () => {
  const drawn = item('C:a', 'one two');
  const withItems = (id: string, items: BookItem[]): Book => ({ ...book([]), id, items });
  const other = withItems('other', [{ ...drawn, body: 'x' }]);

  it("count the store's item, tell only the rows whose item changed, and fall back to the drawn item", () => {
    const counts = new RowWordCounts('b');
    const told: string[] = [];
    const stopA = counts.subscribe('a', () => told.push('a'));
    counts.subscribe('c', () => told.push('c'));
    const c = item('C:c', 'one');
    const start = withItems('b', [drawn, c]);
    counts.update([other, start]);
    expect(told).toEqual(['a', 'c']);
    expect(counts.words(drawn)).toBe(2);

    told.length = 0;
    const typed = withItems('b', [{ ...drawn, body: 'one two three four' }, c]);
    counts.update([other, typed]);
    counts.update([other, typed]);
    expect([told, counts.words(drawn)]).toEqual([['a'], 4]);

    told.length = 0;
    counts.update([withItems('other', [drawn]), typed]);
    counts.update([other, withItems('b', [{ ...drawn, body: 'one two' }, c])]);
    expect([told, counts.words(drawn)]).toEqual([['a'], 2]);

    told.length = 0;
    stopA();
    counts.update([other]);
    expect([told, counts.words(drawn), counts.words(c)]).toEqual([['c'], 2, 1]);
  });
});
