import { describe, expect, it } from 'vitest';
import { defaultLibrary, type Book, type BookItem, type LibrarySnapshot } from '../records';
import { journalHoldsChanges, journalOf, replayJournals, type Journal } from './journal';

const KEY = 'quillborne:platform:v1:guest';

const chapter = (id: string, body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 10,
  versions: [],
  ...extra,
});

/** Two books as the database holds them: Harbour (a, b, c; d in the trash) and Lantern (x). */
function stored(): LibrarySnapshot {
  const harbour: Book = {
    id: 'bk',
    title: 'Harbour',
    author: '',
    created: 1,
    activeId: 'a',
    items: [
      chapter('a', '# Alpha'),
      chapter('b', '# Beta'),
      chapter('c', '# Gamma'),
      chapter('d', '# Delta', { trashed: 5 }),
    ],
  };
  const lantern: Book = {
    id: 'lt',
    title: 'Lantern',
    author: '',
    created: 2,
    activeId: 'x',
    items: [chapter('x', '# Wick')],
  };
  return {
    ...defaultLibrary,
    books: [harbour, lantern],
    activeBookId: null,
    daily: { date: '2026-05-10', words: 3 },
  };
}

/** `library` with the book `id` changed as the store's actions change it: new objects on the path only. */
function withBook(library: LibrarySnapshot, id: string, change: (book: Book) => Book): LibrarySnapshot {
  return { ...library, books: library.books.map((book) => (book.id === id ? change(book) : book)) };
}

const withItem = (book: Book, id: string, change: (item: BookItem) => BookItem): Book => ({
  ...book,
  items: book.items.map((item) => (item.id === id ? change(item) : item)),
});

const acts: [string, (base: LibrarySnapshot) => LibrarySnapshot][] = [
  ['opening a book', (base) => ({ ...base, activeBookId: 'lt' })],
  ['opening another chapter', (base) => withBook(base, 'bk', (book) => ({ ...book, activeId: 'c' }))],
  [
    'trashing a chapter',
    (base) =>
      withBook(base, 'bk', (book) => ({
        ...withItem(book, 'b', (item) => ({ ...item, trashed: 20 })),
        orderDirty: true,
      })),
  ],
  [
    'restoring a chapter',
    (base) =>
      withBook(base, 'bk', (book) => {
        const restored = withItem(book, 'd', (item) => {
          const { trashed: _trashed, ...rest } = item;
          return rest;
        });
        return { ...restored, orderDirty: true };
      }),
  ],
  [
    'moving a chapter',
    (base) =>
      withBook(base, 'bk', (book) => ({
        ...book,
        items: [book.items[2], ...book.items.slice(0, 2), book.items[3]],
      })),
  ],
  [
    'renaming a part and making a chapter a scene',
    (base) =>
      withBook(base, 'bk', (book) =>
        withItem(book, 'c', (item) => ({ ...item, title: 'Renamed', level: 2, dirty: true })),
      ),
  ],
  [
    'purging a chapter',
    (base) => ({
      ...withBook(base, 'bk', (book) => ({
        ...book,
        items: book.items.filter((item) => item.id !== 'd'),
        removed: [{ id: 'd', seq: 4 }],
      })),
      driveTrash: ['file-d'],
    }),
  ],
  [
    'adding a chapter and typing in another',
    (base) =>
      withBook(base, 'bk', (book) => ({
        ...withItem(book, 'a', (item) => ({ ...item, body: '# Alpha\n\nmore', updated: 30, dirty: true })),
        items: [
          ...withItem(book, 'a', (item) => ({ ...item, body: '# Alpha\n\nmore', updated: 30, dirty: true }))
            .items,
          chapter('e', '# Epsilon', { updated: 30 }),
        ],
        activeId: 'e',
      })),
  ],
  [
    'changing a book’s title',
    (base) => withBook(base, 'lt', (book) => ({ ...book, title: 'Lamp', metaDirty: true })),
  ],
  [
    'deleting a book for good',
    (base) => ({ ...base, books: base.books.filter((book) => book.id !== 'lt'), deletedBooks: ['lt'] }),
  ],
  [
    'changing the settings and the daily count',
    (base) => ({
      ...base,
      settings: { ...base.settings, fontSize: 26 },
      daily: { date: '2026-05-10', words: 9 },
    }),
  ],
];

describe('the unload journal', () => {
  it.each(acts)('%s: replayed over the library it was made from, gives the page’s library', (_act, act) => {
    const base = stored();
    const now = act(base);
    const journal = journalOf(KEY, base, now, 50, 7);
    expect(journalHoldsChanges(journal)).toBe(true);
    // Through the storage it is written to, as the next page reads it.
    const read = JSON.parse(JSON.stringify(journal)) as Journal;
    expect(replayJournals(base, [read], 7)).toEqual(now);
  });

  it('holds nothing when nothing changed, and no text of a chapter that kept its text', () => {
    const base = stored();
    expect(journalHoldsChanges(journalOf(KEY, base, { ...base }, 50, 7))).toBe(false);
    const long = 'words '.repeat(50_000);
    const big = withBook(base, 'bk', (book) => withItem(book, 'a', (item) => ({ ...item, body: long })));
    const trashed = withBook(big, 'bk', (book) => withItem(book, 'b', (item) => ({ ...item, trashed: 20 })));
    const written = JSON.stringify(journalOf(KEY, big, trashed, 50, 7));
    expect(written).not.toContain('words words');
    expect(written.length).toBeLessThan(1000);
  });

  it('a journal of an older page (texts only) still replays where its text is newer', () => {
    const base = stored();
    const old: Journal = {
      key: KEY,
      t: 40,
      books: [],
      items: [{ book: 'bk', item: chapter('b', '# Beta\n\nlast words', { updated: 40 }) }],
    };
    const replayed = replayJournals(base, [old], 3);
    expect(replayed.books[0].items[1]).toMatchObject({ body: '# Beta\n\nlast words', dirty: true });
    expect(replayed.activeBookId).toBeNull();
  });

  describe('over a library another page wrote after this page last read it', () => {
    /** Page A's journal over revision 7; the database moved on to revision 8 through page B. */
    function replayOverOther(
      mine: (base: LibrarySnapshot) => LibrarySnapshot,
      theirs: (base: LibrarySnapshot) => LibrarySnapshot,
    ) {
      const base = stored();
      const journal = JSON.parse(JSON.stringify(journalOf(KEY, base, mine(base), 50, 7))) as Journal;
      return replayJournals(theirs(base), [journal], 8);
    }
    const order = (library: LibrarySnapshot) => library.books[0].items.map((item) => item.id);

    it('takes the page’s changes where the other page left the field as it was', () => {
      const replayed = replayOverOther(
        (base) => ({
          ...withBook(base, 'bk', (book) => withItem(book, 'b', (item) => ({ ...item, trashed: 20 }))),
          activeBookId: 'bk',
        }),
        (base) => withBook(base, 'lt', (book) => ({ ...book, title: 'Lamp' })),
      );
      expect(replayed.books[0].items[1].trashed).toBe(20);
      expect(replayed.books[1].title).toBe('Lamp');
      expect(replayed.activeBookId).toBe('bk');
    });

    it('leaves a field the other page changed since, but the page’s place is its own', () => {
      const replayed = replayOverOther(
        (base) => ({
          ...withBook(base, 'bk', (book) => ({
            ...book,
            activeId: 'c',
            items: [book.items[2], book.items[0], book.items[1], book.items[3]],
          })),
          settings: { ...base.settings, fontSize: 26 },
        }),
        (base) => ({
          ...withBook(base, 'bk', (book) => ({
            ...book,
            items: [book.items[1], book.items[0], book.items[2], book.items[3]],
          })),
          settings: { ...base.settings, fontSize: 14 },
          activeBookId: 'lt',
        }),
      );
      expect(order(replayed)).toEqual(['b', 'a', 'c', 'd']);
      expect(replayed.settings.fontSize).toBe(14);
      expect(replayed.books[0].activeId).toBe('c');
    });

    it('adds the page’s words of the day to the other page’s, and keeps a book the other page wrote in', () => {
      const replayed = replayOverOther(
        (base) => ({
          ...base,
          books: base.books.filter((book) => book.id !== 'lt'),
          daily: { date: '2026-05-10', words: 9 },
        }),
        (base) => ({
          ...withBook(base, 'lt', (book) =>
            withItem(book, 'x', (item) => ({ ...item, body: 'later', updated: 60 })),
          ),
          daily: { date: '2026-05-10', words: 5 },
        }),
      );
      expect(replayed.daily.words).toBe(11);
      expect(replayed.books.map((book) => book.id)).toEqual(['bk', 'lt']);
    });
  });

  it('an open book or chapter that no longer exists is not taken', () => {
    const base = stored();
    const journal = journalOf(
      KEY,
      base,
      withBook({ ...base, activeBookId: 'lt' }, 'bk', (book) => ({ ...book, activeId: 'c' })),
      50,
      7,
    );
    const gone = {
      ...base,
      books: [withItem(base.books[0], 'c', (item) => ({ ...item, trashed: 60 }))],
    };
    const replayed = replayJournals(gone, [journal], 8);
    expect(replayed.activeBookId).toBeNull();
    expect(replayed.books[0].activeId).toBe('a');
  });
});
