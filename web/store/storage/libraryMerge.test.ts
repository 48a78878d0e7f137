import { describe, expect, it } from 'vitest';
import { mergeLibraries, openChapterTrashed } from './libraryMerge';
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
      'both changed the same word: the stored text stays, this page’s goes beside it',
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'uno'),
      (b: LibrarySnapshot) => editBody(b, 'A', 'a1', 'eins'),
      [
        [
          'A',
          [
            ['', 'eins'],
            [CONFLICT_TITLE, 'uno'],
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
    expect(outcome.copies).toHaveLength(conflicts);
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

describe('two pages that changed one chapter', () => {
  const HEAD = '# Rising\n\nA:\n\nB:';
  const chapterIn = (body: string) => library([book('bk', [item('r', body)])]);

  // Each case: the text both pages read, this page's text, the stored text (the other page's,
  // written first), the chapter that is kept, and this page's text as a conflict copy beside it,
  // or null when no copy is made.
  it.each([
    [
      'words typed at the chapter’s end in both: both kept, the stored ones first',
      HEAD + '\n',
      HEAD + '\n b0q',
      HEAD + '\n a0q',
      HEAD + '\n a0q b0q',
      null,
    ],
    [
      'words typed at one place inside a line in both',
      HEAD + ' one two\n',
      HEAD + ' one mine two\n',
      HEAD + ' one theirs two\n',
      HEAD + ' one theirs mine two\n',
      null,
    ],
    [
      'the same words typed at one place in both: kept once',
      HEAD + ' one\n',
      HEAD + ' one more\n',
      HEAD + ' one more\n',
      HEAD + ' one more\n',
      null,
    ],
    [
      'a line written at one place in both, and the heading renamed in one',
      HEAD + '\n',
      '# Rising high\n\nA:\n\nB:\nmine\n',
      HEAD + '\ntheirs\n',
      '# Rising high\n\nA:\n\nB:\ntheirs\nmine\n',
      null,
    ],
    [
      'one word replaced in two ways: the stored word stays',
      HEAD + ' one two three',
      HEAD + ' one 2 three',
      HEAD + ' one TWO three',
      HEAD + ' one TWO three',
      HEAD + ' one 2 three',
    ],
    [
      'overlapping replacements: the stored words where they overlap, this page’s elsewhere',
      HEAD + ' one two three four',
      HEAD + ' one 2 3 four',
      HEAD + ' uno dos three four',
      HEAD + ' uno dos 3 four',
      HEAD + ' one 2 3 four',
    ],
    [
      'a word deleted here, another typed in there right after it',
      HEAD + ' one two three',
      HEAD + ' one three',
      HEAD + ' one two big three',
      HEAD + ' one big three',
      null,
    ],
    [
      'a word deleted here, another typed in there right before it',
      HEAD + ' one two three',
      HEAD + ' one three',
      HEAD + ' one big two three',
      HEAD + ' one big three',
      null,
    ],
    [
      'a word typed in there inside words deleted here',
      HEAD + ' one two three four',
      HEAD + ' one four',
      HEAD + ' one two X three four',
      HEAD + ' one two X three four',
      HEAD + ' one four',
    ],
    [
      'a line typed over here while the other page typed on at its end: a conflict',
      HEAD + ' b1q b2q\n',
      '# Rising\n\nA:\n\nREPLACED\n',
      HEAD + ' b1q b2q b3q\n',
      HEAD + ' b1q b2q b3q\n',
      '# Rising\n\nA:\n\nREPLACED\n',
    ],
    [
      'a line typed over there while this page typed on at its end: a conflict',
      HEAD + ' b1q b2q\n',
      HEAD + ' b1q b2q b3q\n',
      '# Rising\n\nA:\n\nREPLACED\n',
      '# Rising\n\nA:\n\nREPLACED\n',
      HEAD + ' b1q b2q b3q\n',
    ],
    [
      'a word typed on here that was written half, the other page’s word written after it',
      HEAD + ' b6g\n',
      HEAD + ' b6g400q\n',
      HEAD + ' b6g a7g400q\n',
      HEAD + ' b6g400q a7g400q\n',
      null,
    ],
    [
      'overlapping deletions: what either deleted is gone',
      HEAD + ' one two three four',
      HEAD + ' one four',
      HEAD + ' one three four',
      HEAD + ' one four',
      null,
    ],
  ])('%s', (_case, both, here, there, chapter, copy) => {
    const outcome = mergeLibraries(chapterIn(both), chapterIn(here), reread(chapterIn(there)));
    const items = outcome.library.books[0].items;
    expect(items.find((candidate) => candidate.id === 'r')?.body).toBe(chapter);
    const copies = items.filter((candidate) => candidate.title === CONFLICT_TITLE);
    expect(copies.map((candidate) => candidate.body)).toEqual(copy === null ? [] : [copy]);
    expect(outcome.copies).toEqual(copy === null ? [] : [{ bookId: 'bk', itemId: 'r' }]);
  });

  it('opens the copy in place of this page’s open chapter, which holds the stored text', () => {
    const here = chapterIn('# Rising\n\nA:\n\nREPLACED\n');
    const outcome = mergeLibraries(chapterIn(HEAD + ' b1q\n'), here, reread(chapterIn(HEAD + ' b1q b2q\n')));
    const merged = outcome.library.books[0];
    const copy = merged.items.find((candidate) => candidate.title === CONFLICT_TITLE);
    expect(copy?.body).toBe('# Rising\n\nA:\n\nREPLACED\n');
    expect(merged.activeId).toBe(copy?.id);
  });
});

describe('a chapter both pages took in before either wrote it', () => {
  // The account service's copy reached both pages, so this page's base lacks it: taken in as a new
  // book, or as a new chapter of a book both pages already had.
  const served = item('s', 'served', { dirty: false, seq: 1 });
  const typed = (extra: Partial<BookItem>) => ({ ...served, dirty: true, ...extra });
  const known = book('bk', [item('k', 'known')]);
  const base = library([known]);
  const asNewBook = (s: BookItem) => library([known, book('new', [s])]);
  const asNewChapter = (s: BookItem) => library([{ ...known, items: [...known.items, s] }]);

  // Each case: this page's item, the stored one (the other page's), the kept chapter's title and
  // text, and this page's text as a conflict copy beside it, or null.
  describe.each([
    ['a new book', asNewBook],
    ['a new chapter', asNewChapter],
  ])('as %s', (_as, holding) => {
    it.each([
      [
        'typed in here only: this page’s text',
        typed({ body: 'served here' }),
        served,
        ['', 'served here'],
        null,
      ],
      [
        'typed in there only: the stored text',
        served,
        typed({ body: 'served there' }),
        ['', 'served there'],
        null,
      ],
      ['renamed here only: this page’s title', typed({ title: 'Named' }), served, ['Named', 'served'], null],
      [
        'two texts of the service, neither typed: the stored one',
        { ...served, body: 'served first' },
        { ...served, body: 'served later', seq: 2 },
        ['', 'served later'],
        null,
      ],
      [
        'typed in both: the stored text, this page’s beside it',
        typed({ body: 'served here' }),
        typed({ body: 'served there' }),
        ['', 'served there'],
        'served here',
      ],
    ])('%s', (_case, here, there, [title, body], copy) => {
      const outcome = mergeLibraries(base, holding(here), reread(holding(there)));
      const items = outcome.library.books.flatMap((b) => b.items);
      expect(items.find((candidate) => candidate.id === 's')).toMatchObject({ title, body });
      const copies = items.filter((candidate) => candidate.title === CONFLICT_TITLE);
      expect(copies.map((candidate) => candidate.body)).toEqual(copy === null ? [] : [copy]);
      expect(outcome.copies).toHaveLength(copy === null ? 0 : 1);
      expect(items.find((candidate) => candidate.id === 'k')?.body).toBe('known');
    });
  });
});

describe('a chapter one page moved to the trash while the other typed in it', () => {
  const RISING = '# Rising\n\nB: b1q';
  const start = (rising: Partial<BookItem> = {}) =>
    library([book('bk', [item('o', '# Opening\n\nA:'), item('r', RISING, rising)], { activeId: 'r' })], {
      activeBookId: 'bk',
    });
  /** `lib` with item `r` changed; the page that trashes it stands in the other chapter, as the store leaves it. */
  const changeRising = (lib: LibrarySnapshot, change: Partial<BookItem>): LibrarySnapshot => ({
    ...lib,
    books: lib.books.map((b) => ({
      ...b,
      activeId: change.trashed !== undefined ? 'o' : b.activeId,
      items: b.items.map((i) => {
        if (i.id !== 'r') return i;
        const changed = { ...i, ...change };
        // A restore takes the field away, as the store does.
        if (changed.trashed === undefined) delete changed.trashed;
        return changed;
      }),
    })),
  });

  // Each case: the chapter both pages read, this page's change, the stored change (the other page's,
  // written first), and what the chapter holds after the merge.
  it.each([
    [
      'typed here, trashed there: the trash holds, with this page’s words',
      {},
      { body: RISING + ' b2q', dirty: true },
      { trashed: 5 },
      { trashed: 5, body: RISING + ' b2q' },
    ],
    [
      'trashed here, typed there: the trash holds, with the other page’s words',
      {},
      { trashed: 5 },
      { body: RISING + ' a2q' },
      { trashed: 5, body: RISING + ' a2q' },
    ],
    [
      'typed here, trashed and typed at one place there: both pages’ words, in the trash',
      {},
      { body: RISING + ' b2q' },
      { trashed: 5, body: RISING + ' a2q' },
      { trashed: 5, body: RISING + ' a2q b2q' },
    ],
    [
      'typed here in a trashed chapter, restored there: the chapter is back, with this page’s words',
      { trashed: 5 },
      { body: RISING + ' b2q' },
      { trashed: undefined },
      { trashed: undefined, body: RISING + ' b2q' },
    ],
    [
      'typed here, made a scene there: a scene with this page’s words',
      {},
      { body: RISING + ' b2q' },
      { level: 2 as const },
      { level: 2, body: RISING + ' b2q' },
    ],
    [
      'typed here while the other page’s sync sent the older text: its newer number, still to be sent',
      { seq: 1, dirty: true },
      { body: RISING + ' b2q', dirty: true },
      { seq: 2, dirty: false },
      { seq: 2, dirty: true, body: RISING + ' b2q' },
    ],
  ])('%s', (_case, both, here, there, expected) => {
    const base = changeRising(start(), both);
    const outcome = mergeLibraries(base, changeRising(base, here), reread(changeRising(base, there)));
    const [merged] = outcome.library.books;
    const rising = merged.items.find((candidate) => candidate.id === 'r');
    expect({ ...rising, trashed: rising?.trashed }).toMatchObject(expected);
    if ('trashed' in expected && expected.trashed === undefined) expect(rising).not.toHaveProperty('trashed');
    // Nothing went into the other chapter, and no copy was made.
    expect(merged.items.map((candidate) => [candidate.id, candidate.body])).toEqual([
      ['o', '# Opening\n\nA:'],
      ['r', expected.body ?? RISING],
    ]);
    expect(outcome.copies).toEqual([]);
    // A page never stays in a chapter in the trash.
    expect(merged.activeId).toBe(rising?.trashed === undefined && !('trashed' in both) ? 'r' : 'o');
  });
});

describe('openChapterTrashed', () => {
  const shown = library(
    [book('bk', [item('o', '# Opening'), item('r', '# Rising'), item('t', '# Gone', { trashed: 1 })])],
    { activeBookId: 'bk' },
  );
  const showing = (activeId: string, activeBookId: string | null = 'bk') => ({
    ...shown,
    activeBookId,
    books: shown.books.map((b) => ({ ...b, activeId })),
  });
  const trashing = (id: string) => ({
    books: shown.books.map((b) => ({
      ...b,
      items: b.items.map((i) => (i.id === id ? { ...i, trashed: 9 } : i)),
    })),
  });
  const purging = (id: string) => ({
    books: shown.books.map((b) => ({ ...b, items: b.items.filter((i) => i.id !== id) })),
  });

  it.each([
    ['the open chapter went to the trash', showing('r'), trashing('r'), { bookId: 'bk', itemId: 'r' }],
    ['another chapter went to the trash', showing('r'), trashing('o'), null],
    ['the page shows no book', showing('r', null), trashing('r'), null],
    ['the page’s own open chapter was in the trash already', showing('t'), trashing('t'), null],
    ['the open chapter was deleted for good: there is no trash to tell of', showing('r'), purging('r'), null],
  ])('%s', (_case, page, after, expected) => {
    expect(openChapterTrashed(page, after)).toEqual(expected);
  });
});
