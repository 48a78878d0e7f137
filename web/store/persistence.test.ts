import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LibrarySnapshot } from './records/model';
import { GUEST, advance, endStorageTest, freshPage, startStorageTest, type Page } from './pagesForTest';

// Every test gets fresh module state (current key, timers, generations) over
// one fake database that is emptied in between.
let m: Page;

const state = () => m.store.libraryStore.getState();

const settle = () => advance(0);

function deferred() {
  let resolve!: () => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<void>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function library(title: string, extra: Partial<LibrarySnapshot> = {}): LibrarySnapshot {
  const book = m.model.makeBook(title, 'en');
  return { ...m.model.defaultLibrary, books: [book], activeBookId: book.id, ...extra };
}

/** The library stored under a key, in whichever layout it is kept. */
async function stored(key: string): Promise<LibrarySnapshot | undefined> {
  return (await m.storage.libraryStorage.load(key))?.library;
}

/** Spies on the library's writes (one transaction per save). */
const spyWrites = () => vi.spyOn(m.storage.libraryStorage, 'commit');

beforeEach(() =>
  startStorageTest(async () => {
    m = await freshPage();
  }),
);
afterEach(endStorageTest);

describe('the save timer and queue', () => {
  it('writes a burst of ten changes once, holding the last state, and a later change again', async () => {
    await state().init();
    const set = spyWrites();
    for (let n = 0; n < 10; n += 1) {
      state().setSettings({ fontSize: 14 + n });
      await advance(50);
    }
    await advance(100);
    expect(set).toHaveBeenCalledTimes(1);
    expect((await stored(GUEST))?.settings.fontSize).toBe(23);
    expect(state()).toMatchObject({ saving: false, saveError: false });

    state().setSettings({ fontSize: 30 });
    await advance(600);
    expect(set).toHaveBeenCalledTimes(2);
    expect(set.mock.calls[1][0]).toBe(GUEST);
  });

  it('a failed write then a good one in flight together end with no error', async () => {
    await state().init();
    const first = deferred();
    const set = spyWrites().mockImplementationOnce(async () => {
      await first.promise;
      return { committed: false };
    });
    state().setSettings({ fontSize: 15 });
    await advance(600);
    state().setSettings({ fontSize: 16 });
    await advance(600);
    first.reject(new Error('disk full'));
    await settle();
    expect(set).toHaveBeenCalledTimes(2);
    expect(state()).toMatchObject({ saving: false, saveError: false });
    expect((await stored(GUEST))?.settings.fontSize).toBe(16);
  });

  it('a failed write shows the error until the next change is written', async () => {
    await state().init();
    spyWrites().mockRejectedValueOnce(new Error('quota'));
    state().setSettings({ fontSize: 15 });
    await advance(600);
    expect(state()).toMatchObject({ saving: false, saveError: true });
    // The failure stays on screen while the next change waits: clearing it on every keystroke
    // showed "Saving…" for ever while every write failed.
    state().setSettings({ fontSize: 16 });
    expect(state()).toMatchObject({ saving: true, saveError: true });
    await advance(600);
    expect(state()).toMatchObject({ saving: false, saveError: false });
  });

  it('keeps saving true while a newer change still waits for its timer', async () => {
    await state().init();
    const first = deferred();
    const realCommit = m.storage.libraryStorage.commit.bind(m.storage.libraryStorage);
    spyWrites().mockImplementationOnce(async (...args) => {
      await first.promise;
      return realCommit(...args);
    });
    state().setSettings({ fontSize: 15 });
    await advance(600);
    state().setSettings({ fontSize: 16 });
    first.resolve();
    await settle();
    expect(state().saving).toBe(true);
    await advance(600);
    expect(state().saving).toBe(false);
    expect((await stored(GUEST))?.settings.fontSize).toBe(16);
  });

  it('writes only the newest of the saves that queued behind a slow write', async () => {
    await state().init();
    const first = deferred();
    const realCommit = m.storage.libraryStorage.commit.bind(m.storage.libraryStorage);
    const set = spyWrites().mockImplementationOnce(async (...args) => {
      await first.promise;
      return realCommit(...args);
    });
    state().setSettings({ fontSize: 15 });
    await advance(600);
    for (const fontSize of [16, 17, 18]) {
      state().setSettings({ fontSize });
      await advance(600);
    }
    first.resolve();
    await m.store.flushSaves();
    expect(set).toHaveBeenCalledTimes(2);
    expect((await stored(GUEST))?.settings.fontSize).toBe(18);
    expect(state()).toMatchObject({ saving: false, saveError: false });
  });

  it.each([
    ['the page becoming hidden', 'visibilitychange'],
    ['the page being closed', 'pagehide'],
  ])('writes at once on %s, and nothing new without a pending change', async (_name, event) => {
    await state().init();
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'hidden' });
    const set = spyWrites();
    m.store.watchPageLifecycle(win, doc);
    state().setSettings({ fontSize: 18 });
    await advance(100);
    (event === 'pagehide' ? win : doc).dispatchEvent(new Event(event));
    await settle();
    const writes = set.mock.calls.length;
    expect(writes).toBe(1);
    expect((await stored(GUEST))?.settings.fontSize).toBe(18);
    (event === 'pagehide' ? win : doc).dispatchEvent(new Event(event));
    await settle();
    expect(set.mock.calls.length).toBe(writes);
  });

  it('flushes nothing while the page is merely shown again', async () => {
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    m.store.watchPageLifecycle(new EventTarget(), doc);
    const set = spyWrites();
    state().setSettings({ fontSize: 19 });
    doc.dispatchEvent(new Event('visibilitychange'));
    await settle();
    expect(set).not.toHaveBeenCalled();
  });
});

describe('loading at start', () => {
  it('repairs a stored library: legacy theme, unknown language, stale daily count, missing lists', async () => {
    const old = library('Stored');
    await m.db.database.set(GUEST, {
      books: old.books,
      activeBookId: old.activeBookId,
      settings: { theme: 'night', lang: 'xx', fontSize: 26 },
      daily: { date: '2026-05-09', words: 300 },
    });
    const set = spyWrites();
    await state().init();
    expect(state()).toMatchObject({
      ready: true,
      owner: null,
      deletedBooks: [],
      driveTrash: [],
      saving: false,
    });
    expect(state().books.map((b) => b.title)).toEqual(['Stored']);
    expect(state().settings).toMatchObject({
      theme: 'dark',
      lang: m.model.defaultLibrary.settings.lang,
      fontSize: 26,
      dailyGoal: 500,
    });
    expect(state().daily).toEqual({ date: '2026-05-10', words: 0 });
    await advance(1000);
    expect(set).not.toHaveBeenCalled();
  });

  it.each([
    ['a known language is applied, saved and removed', '?x=1&lang=de', 'de', '/book?x=1#top', 1],
    ['the other parameters stay as written', '?q=a%20b+c&lang=fr&flag', 'fr', '/book?q=a%20b+c&flag#top', 1],
    ['the language already set is only removed', '?lang=en', 'en', '/book#top', 0],
    ['an unknown language changes nothing and stays', '?lang=es', 'en', null, 0],
  ])('the lang query parameter: %s', async (_name, search, lang, address, writes) => {
    await m.db.database.set(
      GUEST,
      library('Stored', { settings: { ...m.model.defaultLibrary.settings, lang: 'en' } }),
    );
    const replaceState = vi.fn();
    vi.stubGlobal('location', { search, href: 'http://127.0.0.1/book' + search + '#top' });
    vi.stubGlobal('history', { state: { keep: 1 }, replaceState });
    const set = spyWrites();
    await state().init();
    expect(state().settings.lang).toBe(lang);
    if (address === null) expect(replaceState).not.toHaveBeenCalled();
    else expect(replaceState).toHaveBeenCalledWith({ keep: 1 }, '', address);
    await advance(600);
    expect(set).toHaveBeenCalledTimes(writes);
  });

  it('a failed read never lets the default library overwrite the stored one: it is read again and kept', async () => {
    const kept = library('The novel of a lifetime');
    await m.db.database.set(GUEST, kept);
    vi.spyOn(m.storage.libraryStorage, 'load').mockRejectedValueOnce(new Error('read failed'));
    await state().init();
    expect(state()).toMatchObject({ ready: true, books: [], saveError: true });

    // What the writer starts meanwhile is neither written over the stored library nor dropped: the
    // write reads again and keeps both.
    state().addBook();
    await advance(600);
    await settle();
    expect(state()).toMatchObject({ saving: false, saveError: false });
    expect((await stored(GUEST))?.books.map((b) => b.title)).toEqual([
      'Untitled book',
      'The novel of a lifetime',
    ]);
    expect(state().books.map((b) => b.title)).toEqual(['Untitled book', 'The novel of a lifetime']);
  });

  it('a change asked for before the stored library was read is not written over it', async () => {
    await m.db.database.set(GUEST, library('Stored'));
    state().setSettings({ fontSize: 29 });
    await advance(600);
    expect(state()).toMatchObject({ saving: false, saveError: true });
    expect((await stored(GUEST))?.books.map((b) => b.title)).toEqual(['Stored']);
    await state().init();
    state().setSettings({ fontSize: 29 });
    await advance(600);
    expect((await stored(GUEST))?.books.map((b) => b.title)).toEqual(['Stored']);
    expect((await stored(GUEST))?.settings.fontSize).toBe(29);
  });

  it('a change snapshotted before the read stays unwritten even when its write starts after it', async () => {
    await m.db.database.set(GUEST, library('Stored'));
    const slowRead = deferred();
    const realLoad = m.storage.libraryStorage.load.bind(m.storage.libraryStorage);
    vi.spyOn(m.storage.libraryStorage, 'load')
      .mockImplementationOnce(async (key) => {
        await slowRead.promise;
        return realLoad(key);
      })
      .mockImplementation(realLoad);
    const reading = state().init();
    state().setSettings({ fontSize: 15 });
    await advance(600);
    state().setSettings({ fontSize: 16 });
    await advance(600);
    slowRead.resolve();
    await reading;
    await settle();
    expect((await stored(GUEST))?.books.map((b) => b.title)).toEqual(['Stored']);
    expect(state().books.map((b) => b.title)).toEqual(['Stored']);
  });

  it('a read that fails part-way through its slices leaves nothing built from it written', async () => {
    // A library in the parted layout read in several slices; the read breaks before the last.
    const long = (seed: number) => `line ${seed} `.repeat(2_000).slice(0, 10_000);
    const book = library('Tides').books[0];
    const items = Array.from({ length: 12 }, (_, n) => ({
      ...m.model.makeItem('chapter', 'Chapter ' + n, long(n)),
      versions: Array.from({ length: 12 }, (_, v) => ({ t: v, body: long(100 * n + v) })),
    }));
    const kept = { ...library('Tides'), books: [{ ...book, items, activeId: items[0].id }] };
    kept.activeBookId = kept.books[0].id;
    const { libraryStorage, planWrite } = m.storage;
    await libraryStorage.commit(GUEST, 0, planWrite(GUEST, null, kept));
    const getAll = IDBObjectStore.prototype.getAll;
    let slices = 0;
    vi.spyOn(IDBObjectStore.prototype, 'getAll').mockImplementation(function (
      this: IDBObjectStore,
      ...args: Parameters<IDBObjectStore['getAll']>
    ) {
      slices += 1;
      // Every slice from the fifth on breaks: on a busy machine the read's retry a second later
      // can come before the checks below, and it must not read the library whole either.
      if (slices >= 5) throw new DOMException('the read broke off', 'UnknownError');
      return getAll.apply(this, args);
    });
    await state().init();
    expect(slices).toBeGreaterThanOrEqual(5);
    expect(state()).toMatchObject({ ready: true, books: [], saveError: true });
    vi.mocked(IDBObjectStore.prototype.getAll).mockRestore();

    // What the writer does meanwhile is written beside the stored library, which stays whole.
    state().addBook();
    await advance(600);
    await settle();
    const read = await stored(GUEST);
    expect(read?.books.map((b) => b.title)).toEqual(['Untitled book', 'Tides']);
    expect(read?.books[1]).toEqual(kept.books[0]);
  });

  it('after a failed read, a key that turns out to hold nothing is written', async () => {
    vi.spyOn(m.storage.libraryStorage, 'load').mockRejectedValueOnce(new Error('read failed'));
    await state().init();
    state().addBook();
    await advance(600);
    expect(state()).toMatchObject({ saving: false, saveError: false });
    expect((await stored(GUEST))?.books).toHaveLength(1);
  });
});

describe('switchOwner', () => {
  const alice = { id: 'alice', name: 'Alice' };
  const bob = { id: 'bob', name: 'Bob' };

  it('a switch queued behind another writes each library under its own key', async () => {
    await m.db.database.set(GUEST, library('Guest book'));
    await m.db.database.set(
      'quillborne:platform:v1:alice',
      library('Alice book', {
        owner: 'alice',
        settings: { ...m.model.defaultLibrary.settings, fontSize: 28 },
      }),
    );
    await state().init();
    state().setSettings({ fontSize: 22 });

    const toAlice = m.store.switchOwner(alice);
    const toBob = m.store.switchOwner(bob);
    await toAlice;
    expect(state().books.map((b) => b.title)).toEqual(['Alice book']);
    state().addBook();
    await toBob;

    expect((await stored(GUEST))?.books.map((b) => b.title)).toEqual(['Guest book']);
    expect((await stored(GUEST))?.settings.fontSize).toBe(22);
    const aliceStored = await stored('quillborne:platform:v1:alice');
    expect(aliceStored?.owner).toBe('alice');
    expect(aliceStored?.books.map((b) => b.title)).toEqual(['Untitled book', 'Alice book']);
    expect(await stored('quillborne:platform:v1:bob')).toBeUndefined();
    expect(state()).toMatchObject({ owner: 'bob', account: bob, books: [], ready: true, saving: false });
    // A new account library starts with the settings of the library it replaced.
    expect(state().settings.fontSize).toBe(28);
    expect(state()).toMatchObject({ remoteTick: 2, sync: { status: 'idle', last: null } });
    expect(m.store.libraryGeneration()).toBe(2);

    state().setSettings({ fontSize: 25 });
    await advance(600);
    expect((await stored('quillborne:platform:v1:bob'))?.settings.fontSize).toBe(25);
  });

  it('sign-in then sign-out ends on the guest library with its books', async () => {
    await m.db.database.set(GUEST, library('Guest book'));
    await state().init();
    void m.store.switchOwner(alice);
    await m.store.switchOwner(null);
    expect(state()).toMatchObject({
      owner: null,
      account: null,
      ready: true,
      sync: { status: 'off', last: null },
    });
    expect(state().books.map((b) => b.title)).toEqual(['Guest book']);
  });

  it('switching to the owner already open only updates account and sync', async () => {
    await state().init();
    await m.store.switchOwner(null);
    const set = spyWrites();
    const before = state().books;
    await m.store.switchOwner(null);
    libraryStore().setState({ owner: 'alice' });
    await m.store.switchOwner(alice);
    expect(state()).toMatchObject({
      ready: true,
      account: alice,
      sync: { status: 'idle', last: null },
      remoteTick: 0,
    });
    expect(state().books).toBe(before);
    expect(set).not.toHaveBeenCalled();
    expect(m.store.libraryGeneration()).toBe(0);
  });

  it('leaving the guest library names the books the writer opened or wrote in, which stay there with their text', async () => {
    const untouched = library('Untouched').books[0];
    const reread = library('Read again').books[0];
    const thrown = library('Thrown away').books[0];
    await m.db.database.set(GUEST, {
      ...m.model.defaultLibrary,
      books: [untouched, reread, thrown],
      activeBookId: untouched.id,
    });
    const kept = await import('./guestBooksKept');
    await state().init();
    // A sync's merge into a book is not the writer's hand.
    state().patch((now) => ({
      books: now.books.map((b) => (b.id === untouched.id ? { ...b, title: 'Untouched!' } : b)),
    }));
    state().openBook(thrown.id);
    state().trashBook(thrown.id);
    state().openBook(reread.id);
    const started = state().addBook();
    const chapter = state().books[0].activeId;
    state().setBody(chapter, '# Started\n\nwritten as a guest');

    await m.store.switchOwner(alice);
    expect(kept.useGuestBooksKept.getState()).toEqual({
      owner: 'alice',
      books: [
        { id: started, title: 'Untitled book' },
        { id: reread.id, title: 'Read again' },
      ],
    });
    const guest = await stored(GUEST);
    expect(guest?.books.find((b) => b.id === started)?.items[0].body).toBe('# Started\n\nwritten as a guest');

    // Back on the guest library the books are there again, and the notice goes.
    await m.store.switchOwner(null);
    expect(kept.useGuestBooksKept.getState().books).toEqual([]);
    expect(state().books.map((b) => b.id)).toContain(started);
  });

  it('a failed read keeps the old library and key and rejects; a later switch may succeed', async () => {
    await m.db.database.set(GUEST, library('Guest book'));
    await state().init();
    vi.spyOn(m.storage.libraryStorage, 'load').mockRejectedValueOnce(new Error('read failed'));
    await expect(m.store.switchOwner(alice)).rejects.toThrow('read failed');
    expect(state()).toMatchObject({ owner: null, ready: true, saveError: true });
    expect(m.store.libraryGeneration()).toBe(1);
    state().setSettings({ fontSize: 27 });
    await advance(600);
    expect((await stored(GUEST))?.settings.fontSize).toBe(27);
    await m.store.switchOwner(alice);
    expect(state()).toMatchObject({ owner: 'alice', saveError: false });
  });
});

function libraryStore() {
  return m.store.libraryStore;
}
