import 'fake-indexeddb/auto';
import { del } from 'idb-keyval';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { libraryStore, sideRecords, switchOwner, type Book, type BookItem } from '../../store';
import { SyncFailure, syncBookWithServer } from './bookSync';
import { useReplacedChapters } from './replacedChapters';
import { recordedTexts, sentRecordKey } from './sentRecord';
import { sentTextPrint } from './unanswered';

const BOOK_ID = 'b 1/ü';

function item(id: string, extra: Partial<BookItem> = {}): BookItem {
  return { id, kind: 'chapter', title: '', body: '# ' + id, updated: 0, versions: [], ...extra };
}

function seed(extra: Partial<Book> = {}): Book {
  const book: Book = {
    id: BOOK_ID,
    title: 'Book',
    author: '',
    created: 0,
    items: [item('c1', { seq: 1, dirty: false }), item('c2', { dirty: true, seq: 2, body: 'new text' })],
    activeId: 'c1',
    remote: true,
    cursor: 5,
    ...extra,
  };
  libraryStore.setState({
    books: [book],
    activeBookId: BOOK_ID,
    account: { id: 'u1', name: 'Ann' },
    owner: 'u1',
    remoteTick: 0,
    saving: false,
  });
  return book;
}

let fetchMock: ReturnType<typeof vi.fn>;
let answer: (status: number, body: unknown) => void;

beforeEach(async () => {
  await del(sentRecordKey('u1', BOOK_ID));
  fetchMock = vi.fn(
    () =>
      new Promise<Response>((resolve) => {
        answer = (status, body) => resolve(new Response(JSON.stringify(body), { status }));
      }),
  );
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Starts the sync, waits for its request, answers it and waits for the end. */
async function syncAnswering(status: number, body: unknown): Promise<void> {
  const run = syncBookWithServer(BOOK_ID);
  await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
  answer(status, body);
  return run;
}

describe('syncBookWithServer', () => {
  it('posts the book’s request to its encoded path and merges the reply in one update', async () => {
    seed();
    const changes = vi.fn();
    const stop = libraryStore.subscribe(changes);
    await syncAnswering(200, {
      accepted: { c2: 6 },
      items: [{ id: 'c1', kind: 'chapter', title: '', body: 'from elsewhere', seq: 4 }],
      conflicts: [],
      cursor: 9,
    });
    stop();
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('/api/books/b%201%2F%C3%BC/sync');
    expect(init.method).toBe('POST');
    expect(JSON.parse(String(init.body))).toEqual({
      cursor: 5,
      items: [{ id: 'c2', kind: 'chapter', title: '', body: 'new text', baseSeq: 2 }],
    });
    const state = libraryStore.getState();
    expect(state.books[0]).toMatchObject({ cursor: 9 });
    expect(state.books[0].items.map((it) => [it.body, it.seq, it.dirty])).toEqual([
      ['from elsewhere', 4, false],
      ['new text', 6, false],
    ]);
    expect(state.remoteTick).toBe(1);
    expect(state.saving).toBe(true);
    // The merge, then the save flag: one data update.
    expect(changes).toHaveBeenCalledTimes(2);
  });

  it('notes a chapter whose sent text gave way to another device’s, once', async () => {
    seed();
    const refusal = {
      accepted: {},
      items: [{ id: 'c2', kind: 'chapter', title: '', body: 'their text', seq: 7 }],
      conflicts: [{ id: 'c2' }],
      cursor: 9,
    };
    await syncAnswering(200, refusal);
    expect(libraryStore.getState().books[0].items[1].versions[0]).toMatchObject({ body: 'new text' });
    expect(useReplacedChapters.getState().chapters).toEqual([{ owner: 'u1', bookId: BOOK_ID, itemId: 'c2' }]);
  });

  it('leaves the store untouched when the reply changes nothing', async () => {
    const book = seed({ items: [item('c1', { seq: 1, dirty: false })] });
    const changes = vi.fn();
    const stop = libraryStore.subscribe(changes);
    await syncAnswering(200, { accepted: {}, items: [], conflicts: [], cursor: 5 });
    stop();
    expect(changes).not.toHaveBeenCalled();
    expect(libraryStore.getState().books[0]).toBe(book);
  });

  it.each([
    [401, { error: 'no' }, 'auth'],
    [500, {}, 'sync'],
    [404, {}, 'sync'],
    [200, { accepted: {}, items: [] }, 'malformed'],
  ])('fails on %s and merges nothing', async (status, body, word) => {
    const book = seed();
    const run = syncAnswering(status, body);
    if (word === 'malformed') await expect(run).rejects.toThrow(/malformed sync reply/);
    else if (word === 'auth') await expect(run).rejects.toEqual(new SyncFailure('auth'));
    else await expect(run).rejects.toEqual(new SyncFailure('sync', status));
    // The service may hold the text all the same (a gateway gave up on it, a body was cut short):
    // the record of sent texts keeps that, outside the books.
    expect(libraryStore.getState().books[0]).toBe(book);
  });

  it('keeps a book the service no longer has as a local book, its text untouched, and sends it no more', async () => {
    seed({
      metaDirty: true,
      orderDirty: true,
      removed: [{ id: 'gone', seq: 3 }],
      syncConflict: { order: ['c2', 'c1'] },
    });
    const before = Date.now();
    await syncAnswering(410, {});
    const [book] = libraryStore.getState().books;
    expect(book.accountRemoved).toBeGreaterThanOrEqual(before);
    for (const link of ['remote', 'cursor', 'metaDirty', 'orderDirty', 'removed', 'syncConflict']) {
      expect(book).not.toHaveProperty(link);
    }
    expect(book.items.map((it) => [it.id, it.body, 'seq' in it, 'dirty' in it])).toEqual([
      ['c1', '# c1', false, false],
      ['c2', 'new text', false, false],
    ]);
    expect(libraryStore.getState().saving).toBe(true);

    // Written in afterwards, the book still goes nowhere.
    libraryStore.getState().setBody('c1', 'written later');
    await syncBookWithServer(BOOK_ID);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it('sends nothing for a book that is not there', async () => {
    seed();
    await syncBookWithServer('elsewhere');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it.each([
    ['the account changed', () => libraryStore.setState({ account: { id: 'u2', name: 'Bo' } })],
    ['the library changed owner', () => switchOwner(null)],
  ])('drops the reply when %s under the request', async (_name, change) => {
    seed();
    const run = syncBookWithServer(BOOK_ID);
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
    await change();
    const books = libraryStore.getState().books;
    answer(401, {});
    await expect(run).resolves.toBeUndefined();
    expect(libraryStore.getState().books).toBe(books);
  });
});

describe('the texts a request sends', () => {
  // localStorage full of the origin's other data: the record does not depend on it.
  beforeEach(() => {
    vi.stubGlobal('localStorage', {
      getItem: () => null,
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    });
  });

  const print = sentTextPrint({ kind: 'chapter', title: '', body: 'new text' });
  const recorded = () => recordedTexts('u1', BOOK_ID);
  const inDoubt = new Map([['c2', [{ print, changed: 0 }]]]);
  const accepted = { accepted: { c2: 6 }, items: [], conflicts: [], cursor: 9 };

  it.each<[string, number, unknown, Map<string, unknown>]>([
    ['kept after a 500', 500, {}, inDoubt],
    ['kept after a 401', 401, {}, inDoubt],
    ['kept after a reply that cannot be read', 200, { accepted: {}, items: [] }, inDoubt],
    [
      'settled by an acceptance, which the record keeps at its seq',
      200,
      accepted,
      new Map([['c2', [{ print, seq: 6, changed: 0 }]]]),
    ],
    [
      'settled by a refusal',
      200,
      {
        accepted: {},
        items: [{ id: 'c2', kind: 'chapter', title: '', body: 'their text', seq: 7 }],
        conflicts: [{ id: 'c2' }],
        cursor: 9,
      },
      new Map(),
    ],
    ['forgotten when the service no longer has the book', 410, {}, new Map()],
  ])(
    'are recorded before the request leaves, with no change to the books, and %s',
    async (_name, status, body, after) => {
      seed();
      const changes = vi.fn();
      const stop = libraryStore.subscribe(changes);
      const run = syncBookWithServer(BOOK_ID).catch(() => undefined);
      await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
      expect(await recorded()).toEqual(inDoubt);
      // No change of the book list, so the sending starts no pass of its own.
      expect(changes).not.toHaveBeenCalled();
      stop();
      answer(status, body);
      await run;
      await vi.waitFor(async () => expect(await recorded()).toEqual(after));
      expect(libraryStore.getState().books[0].items.map((it) => it.unanswered)).toEqual([
        undefined,
        undefined,
      ]);
    },
  );

  it('are kept when the reply comes to a library that changed owner meanwhile', async () => {
    seed();
    const run = syncBookWithServer(BOOK_ID);
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
    await switchOwner(null);
    answer(200, accepted);
    await run;
    expect(await recorded()).toEqual(inDoubt);
  });

  it('leave only once the record has committed', async () => {
    seed();
    let commit = () => undefined as void;
    const committed = new Promise<void>((resolve) => (commit = resolve));
    const change = sideRecords.change.bind(sideRecords);
    vi.spyOn(sideRecords, 'change').mockImplementationOnce(async (key, update) => {
      await committed;
      return change(key, update);
    });
    const run = syncBookWithServer(BOOK_ID).catch(() => undefined);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(fetchMock).not.toHaveBeenCalled();
    commit();
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalled());
    expect(await recorded()).toEqual(inDoubt);
    answer(500, {});
    await run;
  });

  it('are noted on the item, as before, when the database refuses them', async () => {
    vi.spyOn(sideRecords, 'change').mockRejectedValue(new DOMException('full', 'QuotaExceededError'));
    seed();
    await expect(syncAnswering(500, {})).rejects.toEqual(new SyncFailure('sync', 500));
    expect(libraryStore.getState().books[0].items[1].unanswered).toEqual([print]);
  });
});
