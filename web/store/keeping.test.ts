import 'fake-indexeddb/auto';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Book, LibrarySnapshot } from './records/model';
import { GUEST, advance, endStorageTest, freshPage, startStorageTest, type Page } from './pagesForTest';

// Each `page()` is one page of the origin over the one fake database that every test empties first.
// Two of them stand for two tabs of the web edition.
const page = freshPage;

async function stored(p: Page, key = GUEST): Promise<LibrarySnapshot | undefined> {
  return (await p.storage.libraryStorage.load(key))?.library;
}

const bodies = (library: Pick<LibrarySnapshot, 'books'> | undefined) =>
  library?.books.flatMap((book) => book.items.map((item) => item.body));

/** A localStorage stand-in: the journal needs only these five members. */
function memoryStorage() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
    key: (at: number) => Array.from(map.keys())[at] ?? null,
    get length() {
      return map.size;
    },
  };
}

// The first page pays for loading the store's modules; a busy machine stretched that past the first
// test's time limit. Loaded here, with a hook's generous bound, every test's pages are cheap.
beforeAll(() => freshPage(), 60_000);
beforeEach(() => startStorageTest());
afterEach(endStorageTest);

describe('two pages of one library', () => {
  /** Page A writes a chapter, then page B, open since before A's write, does its own thing. */
  async function twoPages(
    laterInB: (b: Page, book: Book) => void,
  ): Promise<{ a: Page; b: Page; book: Book; chapter: string }> {
    const a = await page();
    await a.store.libraryStore.getState().init();
    const bookId = a.store.libraryStore.getState().addBook();
    await advance(600);
    const b = await page();
    await b.store.libraryStore.getState().init();
    const book = b.store.libraryStore.getState().books.find((candidate) => candidate.id === bookId)!;
    const chapter = book.items[0].id;

    a.store.libraryStore.getState().setBody(chapter, '# Chapter one\n\nWritten in tab A.');
    await advance(600);
    expect(a.store.libraryStore.getState()).toMatchObject({ saving: false, saveError: false });
    laterInB(b, book);
    await advance(600);
    await advance(0);
    return { a, b, book, chapter };
  }

  it.each([
    ['opens the book', (b: Page, book: Book) => b.store.libraryStore.getState().openBook(book.id)],
    ['makes a new book', (b: Page) => void b.store.libraryStore.getState().addBook()],
    ['changes a setting', (b: Page) => b.store.libraryStore.getState().setSettings({ fontSize: 24 })],
  ])('an idle page that %s keeps the newer text and catches up with it', async (_what, act) => {
    const { b } = await twoPages(act);
    expect(bodies(await stored(b))).toContain('# Chapter one\n\nWritten in tab A.');
    expect(bodies(b.store.libraryStore.getState())).toContain('# Chapter one\n\nWritten in tab A.');
    expect(b.status.storageStatus.getState().conflictCopies).toEqual([]);
  });

  it('when both pages changed the same chapter, both texts are kept and the writer is told', async () => {
    const { b, book, chapter } = await twoPages((b, book) => {
      b.store.libraryStore.getState().openBook(book.id);
      b.store.libraryStore.getState().setBody(book.items[0].id, '# Chapter one\n\nWritten in tab B.');
    });
    const texts = bodies(await stored(b));
    expect(texts).toContain('# Chapter one\n\nWritten in tab A.');
    expect(texts).toContain('# Chapter one\n\nWritten in tab B.');
    const items = (await stored(b))!.books[0].items;
    expect(items.find((item) => item.id === chapter)?.body).toBe('# Chapter one\n\nWritten in tab A.');
    expect(items.find((item) => item.title === b.model.CONFLICT_TITLE)?.body).toBe(
      '# Chapter one\n\nWritten in tab B.',
    );
    expect(b.status.storageStatus.getState().conflictCopies).toEqual([{ bookId: book.id, itemId: chapter }]);
    // The page that merged shows the merged library, and its editor is told to reload.
    expect(bodies(b.store.libraryStore.getState())).toEqual(texts);
  });
});

describe('two pages typing at once', () => {
  type Shown = { p: Page; state: () => ReturnType<Page['store']['libraryStore']['getState']> };

  /** A page that follows the other pages' writes, as a shown tab does. */
  async function shownPage(): Promise<Shown> {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    await state().init();
    p.store.watchPageLifecycle(
      new EventTarget(),
      Object.assign(new EventTarget(), { visibilityState: 'visible' }),
    );
    return { p, state };
  }

  /** Page A with a book of two chapters, "Opening" and "Rising", saved; then page B. */
  async function bookInTwoPages() {
    const a = await shownPage();
    const bookId = a.state().addBook();
    const opening = a.state().books[0].items[0].id;
    a.state().setBody(opening, '# Opening\n\none\ntwo\nthree');
    a.state().addItem('chapter');
    const rising = a.state().books[0].activeId;
    a.state().setBody(rising, '# Rising\n\nfour\nfive\nsix');
    await advance(600);
    const b = await shownPage();
    return { a, b, bookId, opening, rising };
  }

  const body = (s: Shown, id: string) => s.state().books[0].items.find((item) => item.id === id)?.body;
  const copies = (library: LibrarySnapshot | undefined) =>
    library!.books[0].items.filter((item) => item.title === '__conflict__').map((item) => item.body);

  it('each page stays in its own chapter while the other writes, and its keys land there', async () => {
    const { a, b, bookId, opening, rising } = await bookInTwoPages();
    a.state().setActive(opening);
    await advance(600);
    const tick = a.state().remoteTick;

    b.state().setActive(rising);
    b.state().setBody(rising, '# Rising\n\nfour\nfive\nsix beta1');
    await advance(600);
    expect(body(a, rising)).toBe('# Rising\n\nfour\nfive\nsix beta1');
    expect(a.state()).toMatchObject({ activeBookId: bookId, remoteTick: tick });
    expect(a.state().books[0].activeId).toBe(opening);
    expect(b.state().books[0].activeId).toBe(rising);

    a.state().setBody(opening, '# Opening\n\none\ntwo\nthree alpha2');
    await advance(600);
    const kept = await stored(a.p);
    expect(bodies(kept)).toEqual([
      '# Opening\n\none\ntwo\nthree alpha2',
      '# Rising\n\nfour\nfive\nsix beta1',
    ]);
    expect(b.state().books[0].activeId).toBe(rising);
    // A reload opens where the page that wrote last was.
    expect(kept!.books[0].activeId).toBe(opening);
    expect(copies(kept)).toEqual([]);
  });

  it('catching up gives new objects only for what the other page changed', async () => {
    const { a, b, opening, rising } = await bookInTwoPages();
    const item = (id: string) => a.state().books[0].items.find((candidate) => candidate.id === id);
    const before = { books: a.state().books, opening: item(opening), rising: item(rising) };

    b.state().setBody(rising, '# Rising\n\nfour\nfive\nsix b1');
    await advance(600);
    expect(item(rising)?.body).toBe('# Rising\n\nfour\nfive\nsix b1');
    expect(item(opening)).toBe(before.opening);

    const books = a.state().books;
    b.state().setSettings({ fontSize: 25 });
    await advance(600);
    expect(a.state().settings.fontSize).toBe(25);
    expect(a.state().books).toBe(books);
  });

  it.each([
    [
      'different lines',
      '# Rising\n\nfour a1\nfive\nsix',
      '# Rising\n\nfour\nfive\nsix b1',
      '# Rising\n\nfour a1\nfive\nsix b1',
      [],
    ],
    [
      'one place of one line',
      '# Rising\n\nfour\nfive\nsix a1',
      '# Rising\n\nfour\nfive\nsix b1',
      '# Rising\n\nfour\nfive\nsix a1 b1',
      [],
    ],
    [
      'the same word',
      '# Rising\n\nfour\nfive\nSIX',
      '# Rising\n\nfour\nfive\n6',
      '# Rising\n\nfour\nfive\nSIX',
      ['# Rising\n\nfour\nfive\n6'],
    ],
  ])('both change one chapter on %s within one save window', async (_where, inA, inB, merged, copy) => {
    const { a, b, rising } = await bookInTwoPages();
    a.state().setBody(rising, inA);
    b.state().setBody(rising, inB);
    await advance(600);
    await advance(600);
    for (const s of [a, b]) expect(body(s, rising)).toBe(merged);
    expect(copies(await stored(a.p))).toEqual(copy);

    // Typing on in turn after the merge makes no further copy.
    a.state().setBody(rising, merged + '\nseven a2');
    await advance(600);
    const next = body(b, rising)!;
    expect(next).toContain('seven a2');
    b.state().setBody(rising, next + ' b2');
    await advance(600);
    expect(body(a, rising)).toBe(next + ' b2');
    expect(copies(await stored(a.p))).toEqual(copy);
  });

  it('a key typed while the page reads the other page’s write stays, after that page’s words', async () => {
    const { a, b, rising } = await bookInTwoPages();
    // B's next read of the library is held until B has typed a key.
    let release = () => {};
    const typed = new Promise<void>((resolve) => (release = resolve));
    const storage = b.p.storage.libraryStorage;
    const load = storage.load.bind(storage);
    vi.spyOn(storage, 'load').mockImplementationOnce(async (key) => {
      const read = await load(key);
      await typed;
      return read;
    });
    a.state().setBody(rising, '# Rising\n\nfour\nfive\nsix a1');
    await advance(600);
    b.state().setBody(rising, '# Rising\n\nfour\nfive\nsix b1');
    release();
    await advance(600);
    await advance(600);
    for (const s of [a, b]) expect(body(s, rising)).toBe('# Rising\n\nfour\nfive\nsix a1 b1');
    expect(copies(await stored(a.p))).toEqual([]);
  });

  it.each([
    ['within the same save window', false],
    ['after the other page’s delete was written', true],
  ])(
    'a chapter one page moves to the trash while the other types in it %s stays there, with the words',
    async (_when, deleteFirst) => {
      const { a, b, bookId, opening, rising } = await bookInTwoPages();
      expect(b.state().books[0].activeId).toBe(rising);
      a.state().trashItem(rising);
      if (deleteFirst) await advance(600);
      b.state().setBody(rising, '# Rising\n\nfour\nfive\nsix b1');
      await advance(600);
      await advance(600);

      const kept = (await stored(a.p))!.books[0].items;
      expect(kept.find((item) => item.id === rising)).toMatchObject({
        trashed: expect.any(Number),
        body: '# Rising\n\nfour\nfive\nsix b1',
      });
      expect(kept.find((item) => item.id === opening)?.body).toBe('# Opening\n\none\ntwo\nthree');
      for (const s of [a, b]) {
        expect(s.state().books[0].items.find((item) => item.id === rising)?.trashed).toEqual(
          expect.any(Number),
        );
        expect(s.state().books[0].activeId).toBe(opening);
      }
      // Only the page that was in the chapter is told, once.
      expect(b.p.status.storageStatus.getState().trashedOpen).toEqual([
        { owner: null, bookId, itemId: rising },
      ]);
      expect(a.p.status.storageStatus.getState().trashedOpen).toEqual([]);
    },
  );

  it('the first click on a book after catching up opens it, and a reload opens there', async () => {
    const a = await shownPage();
    const bookId = a.state().addBook();
    a.state().openBook(null);
    await advance(600);
    const b = await shownPage();
    expect(b.state().activeBookId).toBeNull();

    a.state().openBook(bookId);
    a.state().setBody(a.state().books[0].items[0].id, '# Chapter one\n\nWritten in A.');
    await advance(600);
    expect(bodies(b.state())).toEqual(['# Chapter one\n\nWritten in A.']);
    expect(b.state().activeBookId).toBeNull();

    b.state().openBook(bookId);
    a.state().setBody(a.state().books[0].items[0].id, '# Chapter one\n\nWritten in A, more.');
    await advance(600);
    await advance(600);
    expect(b.state().activeBookId).toBe(bookId);
    expect(bodies(b.state())).toEqual(['# Chapter one\n\nWritten in A, more.']);

    b.state().openBook(null);
    await advance(600);
    expect(a.state().activeBookId).toBe(bookId);
    const reloaded = await page();
    await reloaded.store.libraryStore.getState().init();
    expect(reloaded.store.libraryStore.getState().activeBookId).toBeNull();
  });
});

describe('a book both pages took from the account service before either wrote it', () => {
  // Both pages hold the same new book, the service's copy, and neither's base has it: whichever page
  // writes second merges with no common text for its chapters.
  const fromService = (id: string, body: string): Book => ({
    id,
    title: 'Served',
    author: '',
    created: 0,
    activeId: id + '-1',
    items: [
      { id: id + '-1', kind: 'chapter', title: '', body, updated: 1, versions: [], dirty: false, seq: 1 },
    ],
  });
  const served = '# Served\n\nThe service text.';

  async function servedToBoth(
    first: (p: Page, chapter: string) => void,
    second: (p: Page, chapter: string) => void,
  ): Promise<{ a: Page; b: Page; chapter: string }> {
    const a = await page();
    await a.store.libraryStore.getState().init();
    const b = await page();
    await b.store.libraryStore.getState().init();
    const book = fromService('S', served);
    const chapter = book.items[0].id;
    // As the account sync hands a book in: each page gets its own copy, the first page's write due first.
    for (const p of [a, b]) {
      p.store.libraryStore.getState().patch((now) => ({ books: [...now.books, structuredClone(book)] }));
    }
    first(a, chapter);
    second(b, chapter);
    await advance(600);
    await advance(600);
    await advance(0);
    // Both writes landed, the second over a merge with the first.
    for (const p of [a, b]) {
      expect(p.store.libraryStore.getState()).toMatchObject({ saving: false, saveError: false });
    }
    return { a, b, chapter };
  }

  const type = (text: string) => (p: Page, chapter: string) => {
    p.store.libraryStore.getState().openBook('S');
    p.store.libraryStore.getState().setBody(chapter, text);
  };
  const idle = () => undefined;
  const chapterOf = (library: LibrarySnapshot | undefined, chapter: string) =>
    library?.books.find((book) => book.id === 'S')?.items.find((item) => item.id === chapter)?.body;

  it.each([
    ['the page that writes second typed in it', idle, type(served + ' Typed in B.'), served + ' Typed in B.'],
    ['the page that writes first typed in it', type(served + ' Typed in A.'), idle, served + ' Typed in A.'],
  ])('when %s, the typed text is kept, with no conflict copy', async (_when, inA, inB, expected) => {
    const { b, chapter } = await servedToBoth(inA, inB);
    const library = await stored(b);
    expect(chapterOf(library, chapter)).toBe(expected);
    expect(bodies(library)).toEqual([expected]);
    expect(chapterOf(b.store.libraryStore.getState(), chapter)).toBe(expected);
    expect(b.status.storageStatus.getState().conflictCopies).toEqual([]);
  });

  it('when both pages typed in it, the stored text stays and the other goes beside it as a conflict copy', async () => {
    const { b, chapter } = await servedToBoth(type(served + ' Typed in A.'), type(served + ' Typed in B.'));
    const library = await stored(b);
    expect(chapterOf(library, chapter)).toBe(served + ' Typed in A.');
    expect(bodies(library)).toContain(served + ' Typed in B.');
    expect(b.status.storageStatus.getState().conflictCopies).toEqual([{ bookId: 'S', itemId: chapter }]);
  });
});

describe('the parted layout', () => {
  it('a keystroke writes its chapter’s text and its book’s small record; versions only when they change', async () => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    await state().init();
    state().addBook();
    const typed = state().addBook();
    await advance(600);
    const commits = vi.spyOn(p.storage.libraryStorage, 'commit');
    const chapter = state().books[0].items[0];
    expect(state().books[0].id).toBe(typed);

    // The first keystroke keeps the starter text as a version; the next one changes only the text.
    state().setBody(chapter.id, chapter.body + ' one');
    await advance(600);
    state().setBody(chapter.id, chapter.body + ' one two');
    await advance(600);
    const written = commits.mock.calls.map(([, , plan]) => plan.puts.map((part) => part.key));
    expect(written).toEqual([
      [
        expect.stringMatching('/book/' + typed + '$'),
        expect.stringMatching('/text/' + typed + '/' + chapter.id + '$'),
        expect.stringMatching('/versions/' + typed + '/' + chapter.id + '$'),
      ],
      [
        expect.stringMatching('/book/' + typed + '$'),
        expect.stringMatching('/text/' + typed + '/' + chapter.id + '$'),
      ],
    ]);
    expect(bodies(await stored(p))).toContain(chapter.body + ' one two');
    expect((await stored(p))!.books[0].items[0].versions.map((version) => version.body)).toEqual([
      chapter.body,
    ]);
  });

  it('the single value of the first layout is read, migrated, and deleted only after the new layout committed', async () => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    const old = p.model.makeBook('Kept from the first layout', 'en');
    old.items[0].versions = [{ t: 1, body: 'an old version' }];
    await p.db.database.set(GUEST, { ...p.model.defaultLibrary, books: [old], activeBookId: null });
    await state().init();
    expect(state().books.map((book) => book.title)).toEqual(['Kept from the first layout']);

    vi.spyOn(p.storage.libraryStorage, 'commit').mockRejectedValueOnce(new Error('quota'));
    state().setSettings({ fontSize: 21 });
    await advance(600);
    expect(await p.db.database.get(GUEST)).toBeDefined();

    state().setSettings({ fontSize: 22 });
    await advance(600);
    expect(await p.db.database.get(GUEST)).toBeUndefined();
    const migrated = await stored(p);
    expect(migrated?.books[0].items[0].versions).toEqual([{ t: 1, body: 'an old version' }]);
    expect(migrated?.settings.fontSize).toBe(22);
  });
  it('a library of the earlier parted layout, texts inside the book records, keeps every text', async () => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    const book = p.model.makeBook('Parted', 'en');
    const second = { ...book.items[0], id: 'second', body: 'The untouched chapter.' };
    const { books: _books, ...rest } = p.model.defaultLibrary;
    await p.db.database.set('quillborne:library:v2/guest', { ...rest, books: [book.id], layout: 2, rev: 4 });
    await p.db.database.set('quillborne:library:v2/guest/book/' + book.id, {
      ...book,
      items: [book.items[0], second].map(({ versions: _v, ...item }) => item),
    });
    await state().init();
    expect(bodies(state())).toEqual([book.items[0].body, 'The untouched chapter.']);
    state().openBook(book.id);
    state().setBody(book.items[0].id, 'A new first chapter.');
    await advance(600);
    const reread = await page();
    await reread.store.libraryStore.getState().init();
    expect(bodies(reread.store.libraryStore.getState())).toEqual([
      'A new first chapter.',
      'The untouched chapter.',
    ]);
  });
});

describe('leaving the page right after typing', () => {
  it('a journal written when the page goes keeps the text its unfinished write lost, and the next page puts it back', async () => {
    const local = memoryStorage();
    vi.stubGlobal('localStorage', local);
    const first = await page();
    await first.store.libraryStore.getState().init();
    first.store.libraryStore.getState().addBook();
    await advance(600);
    const chapter = first.store.libraryStore.getState().books[0].items[0];
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    first.store.watchPageLifecycle(win, doc);

    // The write started as the page goes never commits.
    vi.spyOn(first.storage.libraryStorage, 'commit').mockImplementation(() => new Promise(() => undefined));
    first.store.libraryStore.getState().setBody(chapter.id, chapter.body + ' and the last words');
    vi.setSystemTime(Date.now() + 100);
    win.dispatchEvent(new Event('pagehide'));
    expect(Array.from(local.map.keys())).toEqual([expect.stringMatching(/^quillborne:journal:/)]);

    const next = await page();
    await next.store.libraryStore.getState().init();
    expect(bodies(next.store.libraryStore.getState())).toEqual([chapter.body + ' and the last words']);
    await advance(600);
    expect(bodies(await stored(next))).toEqual([chapter.body + ' and the last words']);
    expect(local.map.size).toBe(0);
  });

  type State = ReturnType<Page['store']['libraryStore']['getState']>;
  const opening = (state: State, book: Book) => state.openBook(book.id);
  it.each<[string, (state: State, book: Book) => void, (state: State, book: Book) => unknown, unknown]>([
    ['opening a book', opening, (s) => s.activeBookId, 'second'],
    [
      'trashing a chapter',
      (s, book) => s.trashItem(book.items[0].id),
      (s) => s.books.find((b) => b.id === 'second')?.items.map((item) => Boolean(item.trashed)),
      [true, false],
    ],
    [
      'moving a chapter',
      (s, book) => s.moveItem(book.items[1].id, book.items[0].id),
      (s) => s.books.find((b) => b.id === 'second')?.items.map((item) => item.body),
      ['# Two\n\n', '# One\n\n'],
    ],
    ['changing a setting', (s) => s.setSettings({ fontSize: 31 }), (s) => s.settings.fontSize, 31],
  ])(
    '%s just before the page goes is there on the next load, though the write then never commits',
    async (_act, act, seen, expected) => {
      const local = memoryStorage();
      vi.stubGlobal('localStorage', local);
      const first = await page();
      const state = () => first.store.libraryStore.getState();
      await state().init();
      state().patch(() => ({
        books: [
          {
            ...first.model.makeBook('Second', 'en'),
            id: 'second',
            items: [
              first.model.makeItem('chapter', '', '# One\n\n'),
              first.model.makeItem('chapter', '', '# Two\n\n'),
            ],
          },
        ],
      }));
      await advance(600);
      const win = new EventTarget();
      first.store.watchPageLifecycle(win, Object.assign(new EventTarget(), { visibilityState: 'visible' }));
      state().openBook(act === opening ? null : 'second');
      await advance(600);

      vi.spyOn(first.storage.libraryStorage, 'commit').mockImplementation(() => new Promise(() => undefined));
      act(state(), state().books[0]);
      win.dispatchEvent(new Event('pagehide'));

      const next = await page();
      await next.store.libraryStore.getState().init();
      expect(seen(next.store.libraryStore.getState(), next.store.libraryStore.getState().books[0])).toEqual(
        expected,
      );
      // Written, the journal is dropped.
      await advance(600);
      expect(local.map.size).toBe(0);
    },
  );

  it('a journal older than the stored text is not replayed, and is dropped', async () => {
    const local = memoryStorage();
    vi.stubGlobal('localStorage', local);
    const p = await page();
    await p.store.libraryStore.getState().init();
    p.store.libraryStore.getState().addBook();
    await advance(600);
    const book = p.store.libraryStore.getState().books[0];
    local.setItem(
      'quillborne:journal:gone',
      JSON.stringify({
        key: GUEST,
        t: 1,
        books: [],
        items: [{ book: book.id, item: { ...book.items[0], body: 'older text', updated: 1 } }],
      }),
    );
    const next = await page();
    await next.store.libraryStore.getState().init();
    expect(bodies(next.store.libraryStore.getState())).toEqual([book.items[0].body]);
    expect(local.map.size).toBe(0);
  });

  it('asks before leaving while a write is pending, and not once it has landed', async () => {
    const p = await page();
    await p.store.libraryStore.getState().init();
    const win = new EventTarget();
    p.store.watchPageLifecycle(win, Object.assign(new EventTarget(), { visibilityState: 'visible' }));
    const leaving = () => {
      const event = new Event('beforeunload', { cancelable: true });
      win.dispatchEvent(event);
      return event.defaultPrevented;
    };
    p.store.libraryStore.getState().setSettings({ fontSize: 17 });
    expect(leaving()).toBe(true);
    await advance(600);
    expect(leaving()).toBe(false);
  });
});

describe('records repaired on load, for every owner', () => {
  const damaged = (p: Page): LibrarySnapshot => {
    const book = p.model.makeBook('Hand edited', 'en');
    const { versions: _v, title: _t, updated: _u, ...item } = book.items[0];
    return {
      ...p.model.defaultLibrary,
      books: [{ ...book, items: [item as never] }],
      activeBookId: book.id,
      settings: { ...p.model.defaultLibrary.settings, theme: 'night' as never },
    };
  };

  it.each([
    ['the guest', null],
    ['an account', { id: 'alice', name: 'Alice' }],
  ])('%s: an item without versions, title or update time takes keystrokes', async (_who, user) => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    await p.db.database.set(p.db.libraryKey(user?.id ?? null), { ...damaged(p), owner: user?.id ?? null });
    await state().init();
    if (user) await p.store.switchOwner(user);
    const item = state().books[0].items[0];
    expect(item).toMatchObject({ versions: [], title: '', updated: expect.any(Number) });
    expect(state().settings.theme).toBe('dark');
    expect(() => state().setBody(item.id, item.body + ' more')).not.toThrow();
    expect(state().books[0].items[0].versions).toHaveLength(1);
  });
});

describe('blobs and failures', () => {
  it('a replaced cover is deleted only once a write without it has committed', async () => {
    vi.stubGlobal('createImageBitmap', undefined);
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    await state().init();
    const id = state().addBook();
    await state().setCover(id, new File(['first'], 'a.png', { type: 'image/png' }));
    await advance(600);
    const first = state().books[0].cover!;

    const commit = vi.spyOn(p.storage.libraryStorage, 'commit').mockRejectedValueOnce(new Error('disk full'));
    await state().setCover(id, new File(['second'], 'b.png', { type: 'image/png' }));
    await advance(600);
    expect(commit).toHaveBeenCalledTimes(1);
    expect(state().saveError).toBe(true);
    expect(await p.media.getMedia(first.id)).toBeDefined();

    state().setSettings({ fontSize: 18 });
    await advance(600);
    expect(state().saveError).toBe(false);
    expect(await p.media.getMedia(first.id)).toBeUndefined();
    expect(await p.media.getMedia(state().books[0].cover!.id)).toBeDefined();
  });

  it('a failed read at start is shown, read again, and what was typed meanwhile is kept', async () => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    const book = p.model.makeBook('Stored', 'en');
    await p.db.database.set(GUEST, { ...p.model.defaultLibrary, books: [book], activeBookId: book.id });
    const load = vi.spyOn(p.storage.libraryStorage, 'load').mockRejectedValueOnce(new Error('busy'));
    await state().init();
    expect(p.status.storageStatus.getState().loadFailed).toBe(true);
    expect(state().saveError).toBe(true);
    load.mockRejectedValueOnce(new Error('busy'));
    await advance(1000);
    expect(p.status.storageStatus.getState().loadFailed).toBe(true);
    await advance(2000);
    expect(p.status.storageStatus.getState().loadFailed).toBe(false);
    expect(state().books.map((book) => book.title)).toEqual(['Stored']);
    // The page had no place of its own yet: it opens where the stored library was.
    expect(state().activeBookId).toBe(book.id);
  });

  it('a failing write shows the failure while the writer keeps typing', async () => {
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    await state().init();
    state().addBook();
    await advance(600);
    vi.spyOn(p.storage.libraryStorage, 'commit').mockRejectedValue(new Error('quota'));
    const chapter = state().books[0].items[0];
    for (let key = 1; key <= 20; key += 1) {
      state().setBody(chapter.id, chapter.body + ' x'.repeat(key));
      await advance(100);
    }
    expect(state().saveError).toBe(true);
  });

  it('text held back by an unreadable library survives an owner switch and comes back with it', async () => {
    const local = memoryStorage();
    vi.stubGlobal('localStorage', local);
    const p = await page();
    const state = () => p.store.libraryStore.getState();
    const load = vi.spyOn(p.storage.libraryStorage, 'load');
    load.mockRejectedValueOnce(new Error('busy'));
    await state().init();
    const id = state().addBook();
    state().setBody(state().books[0].items[0].id, '# Held back\n\nWritten while the library was unreadable.');
    load.mockRejectedValueOnce(new Error('busy'));
    await p.store.switchOwner({ id: 'alice', name: 'Alice' });
    expect(state().owner).toBe('alice');
    await p.store.switchOwner(null);
    expect(state().books.map((book) => book.id)).toEqual([id]);
    expect(bodies(state())).toEqual(['# Held back\n\nWritten while the library was unreadable.']);
  });
});
