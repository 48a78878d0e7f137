import { describe, expect, it } from 'vitest';
import { mergeLibraries } from './libraryMerge';
import {
  CONFLICT_TITLE,
  defaultLibrary,
  type Book,
  type BookItem,
  type LibrarySnapshot,
} from '../records/model';

const item = (id: string, body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 1,
  versions: [],
  ...extra,
});
const book = (id: string, items: BookItem[], extra: Partial<Book> = {}): Book => ({
  id,
  title: id,
  author: '',
  created: 0,
  items,
  activeId: items[0]?.id ?? '',
  ...extra,
});
const library = (books: Book[], extra: Partial<LibrarySnapshot> = {}): LibrarySnapshot => ({
  ...defaultLibrary,
  books,
  ...extra,
});
/** A copy as another read of the database gives it: equal values, new objects. */
const reread = (value: LibrarySnapshot): LibrarySnapshot => structuredClone(value);

const editBody = (lib: LibrarySnapshot, bookId: string, itemId: string, body: string): LibrarySnapshot => ({
  ...lib,
  books: lib.books.map((b) =>
    b.id !== bookId ? b : { ...b, items: b.items.map((i) => (i.id === itemId ? { ...i, body } : i)) },
  ),
});

const texts = (lib: LibrarySnapshot) => lib.books.map((b) => [b.id, b.items.map((i) => [i.title, i.body])]);

describe('mergeLibraries', () => {
  const base = library([book('A', [item('a1', 'one'), item('a2', 'two')]), book('B', [item('b1', 'bee')])]);

  it.each([
    [
      'this page changed one chapter, the other page another',
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'one here'),
      (b: LibrarySnapshot) => editBody(b, 'A', 'a2', 'two there'),
      [
        [
          'A',
          [
            ['', 'one here'],
            ['', 'two there'],
          ],
        ],
        ['B', [['', 'bee']]],
      ],
      0,
    ],
    [
      'both changed the same chapter: the stored text stays, this page’s goes beside it',
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'one here'),
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'one there'),
      [
        [
          'A',
          [
            ['', 'one there'],
            [CONFLICT_TITLE, 'one here'],
            ['', 'two'],
          ],
        ],
        ['B', [['', 'bee']]],
      ],
      1,
    ],
    [
      'a rename here and a new text there make no conflict copy',
      (b: LibrarySnapshot) => ({
        ...b,
        books: b.books.map((x) =>
          x.id === 'A'
            ? { ...x, items: x.items.map((i) => (i.id === 'a1' ? { ...i, title: 'Named' } : i)) }
            : x,
        ),
      }),
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'one there'),
      [
        [
          'A',
          [
            ['Named', 'one there'],
            ['', 'two'],
          ],
        ],
        ['B', [['', 'bee']]],
      ],
      0,
    ],
    [
      'a book deleted there survives when this page changed it; an untouched one stays deleted',
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'one here'),
      (b: LibrarySnapshot) => ({ ...b, books: [] }),
      [
        [
          'A',
          [
            ['', 'one here'],
            ['', 'two'],
          ],
        ],
      ],
      0,
    ],
    [
      'a book made here comes first, a book made there is kept',
      (b: LibrarySnapshot) => ({ ...b, books: [book('N', [item('n1', 'new here')]), ...b.books] }),
      (b: LibrarySnapshot) => ({ ...b, books: [...b.books, book('T', [item('t1', 'new there')])] }),
      [
        ['N', [['', 'new here']]],
        [
          'A',
          [
            ['', 'one'],
            ['', 'two'],
          ],
        ],
        ['B', [['', 'bee']]],
        ['T', [['', 'new there']]],
      ],
      0,
    ],
  ])('%s', (_name, here, there, expected, conflicts) => {
    const outcome = mergeLibraries(base, here(base), reread(there(base)));
    expect(texts(outcome.library)).toEqual(expected);
    expect(outcome.conflicts).toBe(conflicts);
  });

  it('keeps this page’s open book and settings when it changed them, and both pages’ queue entries', () => {
    const mine = library(base.books, {
      activeBookId: 'B',
      settings: { ...base.settings, fontSize: 26 },
      driveTrash: ['mine'],
    });
    const theirs = reread(library(base.books, { deletedBooks: ['gone'], driveTrash: ['theirs'] }));
    const { library: merged } = mergeLibraries(base, mine, theirs);
    expect(merged).toMatchObject({
      activeBookId: 'B',
      settings: { fontSize: 26 },
      deletedBooks: ['gone'],
      driveTrash: ['theirs', 'mine'],
    });
  });
});
