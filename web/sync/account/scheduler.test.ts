import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { libraryStore, sideRecords, type AccountUser, type Book } from '../../store';
import type { ApiResult } from './accountClient';
import { RequestTimedOut } from './accountClient';
import { SyncFailure } from './bookSync';
import { accountSyncPending, createAccountScheduler, type SchedulerDeps } from './scheduler';
import { sentRecordKey } from './sentRecord';
import { MalformedSyncReply } from './syncProtocol';
import { createUnsentBooks } from '../unsentBooks';
import type { SharedSession } from './sharedSession';

const ANN: AccountUser = { id: 'u1', name: 'Ann' };

function book(id: string, extra: Partial<Book> = {}): Book {
  return {
    id,
    title: id,
    author: '',
    created: 0,
    items: [
      {
        id: id + '-c',
        kind: 'chapter',
        title: '',
        body: '# x',
        updated: 0,
        versions: [],
        seq: 1,
        dirty: false,
      },
    ],
    activeId: id + '-c',
    remote: true,
    cursor: 1,
    ...extra,
  };
}

/** A fake world around the scheduler: the real store, a synchronous owner switch and a scripted service. */
function world(options: { online?: boolean; session?: SharedSession } = {}) {
  let generation = 0;
  const env = {
    online: options.online ?? true,
    me: { status: 200, data: { user: ANN } } as ApiResult | Error,
    meAsked: 0,
    list: { status: 200, data: { books: [] } } as ApiResult,
    deleteStatus: 200,
    bookFailure: null as Error | null,
    /** Failures of single books, by id, over `bookFailure`. */
    bookFailures: {} as Record<string, Error | undefined>,
    calls: [] as string[],
    synced: [] as string[],
  };
  const switchOwner = vi.fn(async (user: AccountUser | null) => {
    if ((libraryStore.getState().owner ?? null) === (user?.id ?? null)) {
      libraryStore.setState({ account: user });
      return;
    }
    generation += 1;
    libraryStore.setState({
      owner: user?.id ?? null,
      account: user,
      books: [],
      deletedBooks: [],
      sync: { status: user ? 'idle' : 'off', last: null },
    });
  });
  const deps: Partial<SchedulerDeps> = {
    switchOwner,
    libraryGeneration: () => generation,
    online: () => env.online,
    now: () => Date.now(),
    // As in the desktop: the triggers and questions here are the scheduler's own; the web
    // edition's question at the start of each pass has tests of its own.
    sessionShared: () => options.session !== undefined,
    ...(options.session ? { session: options.session } : {}),
    api: vi.fn(async (path: string, init?: { method?: string }) => {
      env.calls.push((init?.method ?? 'GET') + ' ' + path);
      if (path === '/me') {
        env.meAsked += 1;
        if (env.me instanceof Error) throw env.me;
        return env.me;
      }
      if (path === '/books') return env.list;
      return { status: env.deleteStatus, data: {} };
    }),
    syncBook: vi.fn(async (id: string) => {
      env.calls.push('sync ' + id);
      env.synced.push(id);
      const failure = env.bookFailures[id] ?? env.bookFailure;
      if (failure) throw failure;
    }),
    unsent: createUnsentBooks(),
  };
  const scheduler = createAccountScheduler(deps);
  alive.push(scheduler);
  const win = new EventTarget() as unknown as Window;
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' }) as unknown as Document;
  const unsent = deps.unsent!;
  return { env, scheduler, switchOwner, win, doc, unsent, bump: () => (generation += 1) };
}

function signedInWith(books: Book[], extra: Partial<ReturnType<typeof libraryStore.getState>> = {}) {
  libraryStore.setState({
    owner: ANN.id,
    account: ANN,
    books,
    deletedBooks: [],
    sync: { status: 'idle', last: null },
    ...extra,
  });
}

/** Lets awaited fakes settle without moving the clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  libraryStore.setState({
    owner: null,
    account: null,
    books: [],
    deletedBooks: [],
    sync: { status: 'off', last: null },
  });
});

const alive: Array<{ stop(): void }> = [];

afterEach(() => {
  for (const scheduler of alive.splice(0)) scheduler.stop();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('accountSyncPending', () => {
  it.each<[string, Partial<Book> | null, string[], boolean]>([
    ['nothing to send', {}, [], false],
    ['a deleted book waits', {}, ['gone'], true],
    ['a book never sent', { remote: false }, [], true],
    ['changed details', { metaDirty: true }, [], true],
    ['changed order', { orderDirty: true }, [], true],
    ['removed items', { removed: [{ id: 'x', seq: 2 }] }, [], true],
    [
      'a book the service no longer has, written in since',
      { accountRemoved: 1, remote: undefined, metaDirty: true, items: [] },
      [],
      false,
    ],
    [
      'a trashed book with a dirty item',
      {
        trashed: 1,
        items: [
          { id: 'i', kind: 'chapter', title: '', body: '', updated: 0, versions: [], dirty: true, seq: 3 },
        ],
      },
      [],
      true,
    ],
    [
      'an item without a seq',
      { items: [{ id: 'i', kind: 'chapter', title: '', body: '', updated: 0, versions: [] }] },
      [],
      true,
    ],
  ])('%s', (_name, extra, deleted, pending) => {
    expect(accountSyncPending({ books: extra ? [book('b', extra)] : [], deletedBooks: deleted })).toBe(
      pending,
    );
  });
});

describe('the triggers', () => {
  async function started(books: Book[] = [book('b1')]) {
    const w = world();
    signedInWith(books);
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle(); // loadMe confirms Ann and asks for a pass at once
    await vi.advanceTimersByTimeAsync(1);
    w.env.calls.length = 0;
    return w;
  }
  const edit = () => {
    const [first, ...rest] = libraryStore.getState().books;
    libraryStore.setState({ books: [{ ...first, metaDirty: true, title: first.title + '!' }, ...rest] });
  };
  const passes = (calls: string[]) => calls.filter((call) => call === 'GET /books').length;

  it.each<[string, (w: Awaited<ReturnType<typeof started>>) => void, number]>([
    ['a change waits 2,500 ms', () => edit(), 2_500],
    ['focus waits 300 ms', (w) => w.win.dispatchEvent(new Event('focus')), 300],
    ['the network coming back waits 300 ms', (w) => w.win.dispatchEvent(new Event('online')), 300],
    [
      'the page becoming visible waits 300 ms',
      (w) => w.doc.dispatchEvent(new Event('visibilitychange')),
      300,
    ],
  ])('%s', async (_name, fire, delay) => {
    const w = await started();
    fire(w);
    await vi.advanceTimersByTimeAsync(delay - 1);
    expect(passes(w.env.calls)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(passes(w.env.calls)).toBe(1);
  });

  it('keeps typing from starting a pass; a focus shortens the wait and a later change lengthens it again', async () => {
    const w = await started();
    for (let i = 0; i < 5; i++) {
      edit();
      await vi.advanceTimersByTimeAsync(2_000);
    }
    expect(passes(w.env.calls)).toBe(0);
    w.win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(200);
    edit();
    await vi.advanceTimersByTimeAsync(2_499);
    expect(passes(w.env.calls)).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(passes(w.env.calls)).toBe(1);
  });

  it('runs a pass every minute whether or not anything waits', async () => {
    const w = await started();
    await vi.advanceTimersByTimeAsync(3 * 60_000 + 300);
    expect(passes(w.env.calls)).toBe(3);
  });

  it('arms nothing for a change while signed out or while nothing waits', async () => {
    const w = await started();
    libraryStore.setState({ books: [...libraryStore.getState().books] });
    await vi.advanceTimersByTimeAsync(2_600);
    expect(passes(w.env.calls)).toBe(0);
    libraryStore.setState({ account: null, owner: null });
    edit();
    w.win.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(61_000);
    expect(w.env.calls).toEqual([]);
  });

  it('serves requests made during a pass with one more pass 500 ms after it ends', async () => {
    const w = await started();
    let release!: () => void;
    (w.env as { list: ApiResult | Promise<ApiResult> }).list = new Promise<ApiResult>((resolve) => {
      release = () => resolve({ status: 200, data: { books: [] } });
    });
    const first = w.scheduler.runAccountSync();
    await settle();
    for (let i = 0; i < 3; i++) void w.scheduler.runAccountSync();
    expect(passes(w.env.calls)).toBe(1);
    release();
    await first;
    await vi.advanceTimersByTimeAsync(499);
    expect(passes(w.env.calls)).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(passes(w.env.calls)).toBe(2);
  });
});

describe('a pass', () => {
  it('deletes, adds what the service lists, syncs every book in order and ends idle', async () => {
    const w = world();
    const removed = vi.spyOn(sideRecords, 'remove').mockResolvedValue();
    signedInWith([book('b1'), book('b2', { trashed: 5 })]);
    w.env.list = {
      status: 200,
      data: {
        books: [
          { id: 'b1', title: 'x', author: '' },
          { id: 'new', title: 'New', author: 'Me' },
        ],
      },
    };
    const before = Date.now();
    libraryStore.setState({ deletedBooks: ['gone'] });
    await w.scheduler.runAccountSync();
    expect(w.env.calls.filter((c) => c.startsWith('DELETE'))).toEqual(['DELETE /books/gone']);
    const state = libraryStore.getState();
    expect(state.deletedBooks).toEqual([]);
    // What this device sent of the deleted book is no longer kept.
    await expect.poll(() => removed.mock.calls).toEqual([[sentRecordKey('u1', 'gone')]]);
    expect(state.books.map((b) => b.id)).toEqual(['b1', 'b2', 'new']);
    expect(state.books[2]).toEqual({
      id: 'new',
      title: 'New',
      author: 'Me',
      created: expect.any(Number),
      items: [],
      activeId: '',
      remote: true,
      cursor: 0,
    });
    expect(w.env.synced).toEqual(['b1', 'b2', 'new']);
    expect(state.sync.status).toBe('idle');
    expect(state.sync.last).toBeGreaterThanOrEqual(before);
  });

  it('keeps a deleted book whose DELETE failed and never adds it back as a stub', async () => {
    const w = world();
    signedInWith([], { deletedBooks: ['gone'] });
    w.env.deleteStatus = 500;
    w.env.list = { status: 200, data: { books: [{ id: 'gone', title: 'G', author: '' }] } };
    const removed = vi.spyOn(sideRecords, 'remove').mockResolvedValue();
    await w.scheduler.runAccountSync();
    expect(libraryStore.getState().deletedBooks).toEqual(['gone']);
    expect(removed).not.toHaveBeenCalled();
    expect(libraryStore.getState().books).toEqual([]);
    expect(libraryStore.getState().sync.status).toBe('idle');
  });

  it.each<[string, Partial<{ me: ApiResult; list: ApiResult; deleteStatus: number; bookFailure: Error }>]>([
    ['the book list', { list: { status: 401, data: {} } }],
    ['a deletion', { deleteStatus: 401 }],
    ['a book', { bookFailure: new SyncFailure('auth') }],
  ])('a 401 on %s returns to the guest library', async (_name, answers) => {
    const w = world();
    signedInWith([book('b1')], { deletedBooks: ['gone'] });
    Object.assign(w.env, answers);
    await w.scheduler.runAccountSync();
    expect(w.switchOwner).toHaveBeenCalledWith(null);
    expect(libraryStore.getState()).toMatchObject({ account: null, sync: { status: 'off' } });
  });

  it.each<[string, boolean, string, string[]]>([
    ['with the network up, after two books in a row got no answer', true, 'error', ['b1', 'b2']],
    ['at once with the network down', false, 'offline', ['b1']],
  ])('books that get no answer end the pass %s', async (_name, online, status, synced) => {
    const w = world();
    signedInWith([book('b1'), book('b2'), book('b3')]);
    w.env.bookFailure = new Error('no reply');
    const failing = w.env;
    const run = w.scheduler.runAccountSync();
    // The network drops while the pass runs.
    failing.online = online;
    await run;
    expect(w.env.synced).toEqual(synced);
    expect(libraryStore.getState().sync).toEqual({ status, last: null });
  });

  it.each<[string, Error, object]>([
    ['is refused', new SyncFailure('sync', 413), { reason: 'refused', status: 413 }],
    ['times out', new RequestTimedOut(), { reason: 'timed_out' }],
    ['is answered unreadably', new MalformedSyncReply('no object'), { reason: 'unreadable' }],
    ['gets no answer', new TypeError('network error'), { reason: 'unreachable' }],
  ])(
    'a book whose request %s holds back none behind it, is named until it goes, and goes last',
    async (_name, failure, reason) => {
      const w = world();
      signedInWith([book('b1'), book('b2'), book('b3')]);
      w.env.bookFailures.b1 = failure;
      await w.scheduler.runAccountSync();
      expect(w.env.synced).toEqual(['b1', 'b2', 'b3']);
      expect(libraryStore.getState().sync.status).toBe('error');
      expect(w.unsent.of(ANN.id)).toEqual([{ bookId: 'b1', ...reason }]);

      // The next pass sends the others first; the book is named until a pass gets it through.
      w.env.synced.length = 0;
      await w.scheduler.runAccountSync();
      expect(w.env.synced).toEqual(['b2', 'b3', 'b1']);
      expect(w.unsent.of(ANN.id)).toEqual([{ bookId: 'b1', ...reason }]);
      w.env.bookFailures.b1 = undefined;
      await w.scheduler.runAccountSync();
      expect(w.unsent.of(ANN.id)).toEqual([]);
      expect(libraryStore.getState().sync.status).toBe('idle');
    },
  );

  it('does no request while offline, says so once and saves only that change', async () => {
    const w = world({ online: false });
    signedInWith([book('b1', { remote: false })]);
    const patch = vi.spyOn(libraryStore.getState(), 'patch');
    await w.scheduler.runAccountSync();
    await w.scheduler.runAccountSync();
    expect(w.env.calls).toEqual([]);
    expect(libraryStore.getState().sync.status).toBe('offline');
    expect(patch).toHaveBeenCalledTimes(1);
    w.env.online = true;
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle();
    w.env.calls.length = 0;
    w.win.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(300);
    expect(w.env.calls).toContain('GET /books');
  });

  it('ends without a trace when the library changes owner while a reply is awaited', async () => {
    const w = world();
    signedInWith([book('b1')]);
    let release!: () => void;
    (w.env as { list: ApiResult | Promise<ApiResult> }).list = new Promise<ApiResult>((resolve) => {
      release = () => resolve({ status: 200, data: { books: [{ id: 'anns', title: 'A', author: '' }] } });
    });
    const run = w.scheduler.runAccountSync();
    await settle();
    await w.switchOwner(null);
    release();
    await run;
    expect(libraryStore.getState()).toMatchObject({
      books: [],
      account: null,
      sync: { status: 'off', last: null },
    });
    expect(w.env.synced).toEqual([]);
  });

  it('takes an old account’s failure for no failure of the library shown now', async () => {
    const w = world();
    signedInWith([book('b1')]);
    w.env.bookFailure = new SyncFailure('auth');
    const syncBook = vi.fn(async () => {
      await w.switchOwner({ id: 'u2', name: 'Bo' });
      throw new SyncFailure('auth');
    });
    const scheduler = createAccountScheduler({
      switchOwner: w.switchOwner,
      libraryGeneration: () => 0,
      online: () => true,
      api: async () => ({ status: 200, data: {} }),
      syncBook,
      sessionShared: () => false,
    });
    await scheduler.runAccountSync();
    expect(w.switchOwner).toHaveBeenCalledTimes(1);
    expect(libraryStore.getState()).toMatchObject({ account: { id: 'u2' }, sync: { status: 'idle' } });
  });
});

describe('loadMe', () => {
  it('switches to the user it names and starts a pass at once', async () => {
    const w = world();
    await w.scheduler.loadMe();
    expect(w.switchOwner).toHaveBeenCalledWith(ANN);
    await vi.advanceTimersByTimeAsync(0);
    expect(w.env.calls).toContain('GET /books');
  });

  it.each<[string, ApiResult]>([
    ['401', { status: 401, data: {} }],
    ['a server error', { status: 500, data: { user: 'nobody' } }],
    ['a user without an id', { status: 200, data: { user: { name: 'x' } } }],
  ])('returns to the guest library on %s while signed in', async (_name, reply) => {
    const w = world();
    signedInWith([book('b1')]);
    w.env.me = reply;
    await w.scheduler.loadMe();
    expect(w.switchOwner).toHaveBeenCalledWith(null);
  });

  it('changes nothing at start when nobody is signed in', async () => {
    const w = world();
    w.env.me = { status: 401, data: {} };
    await w.scheduler.loadMe();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(w.switchOwner).not.toHaveBeenCalled();
  });

  it('acts only on the newer of two quick calls', async () => {
    const w = world();
    const replies: Array<(r: ApiResult) => void> = [];
    const scheduler = createAccountScheduler({
      switchOwner: w.switchOwner,
      libraryGeneration: () => 0,
      api: () => new Promise<ApiResult>((resolve) => replies.push(resolve)),
      syncBook: async () => undefined,
    });
    const first = scheduler.loadMe();
    const second = scheduler.loadMe();
    replies[1]({ status: 200, data: { user: { id: 'u2', name: 'Bo' } } });
    replies[0]({ status: 200, data: { user: ANN } });
    await Promise.all([first, second]);
    expect(w.switchOwner.mock.calls).toEqual([[{ id: 'u2', name: 'Bo' }]]);
  });
});

describe('a start whose question of who is signed in got no answer', () => {
  const fires: Array<[string, (w: ReturnType<typeof world>) => void, number]> = [
    ['the minute’s tick', () => undefined, 60_000],
    ['focus', (w) => w.win.dispatchEvent(new Event('focus')), 0],
    ['the network coming back', (w) => w.win.dispatchEvent(new Event('online')), 0],
  ];

  it.each<[string, ApiResult | Error]>([
    ['no reply', new TypeError('Failed to fetch')],
    ['a server error', { status: 503, data: {} }],
    ['too many requests', { status: 429, data: {} }],
  ])('asks again after %s, on each trigger, until the service names the writer', async (_name, first) => {
    for (const [, fire, wait] of fires) {
      libraryStore.setState({ owner: null, account: null, books: [], sync: { status: 'off', last: null } });
      const w = world();
      w.env.me = first;
      w.scheduler.startAccountSync(w.win, w.doc);
      await settle();
      expect(w.env.meAsked).toBe(1);
      expect(w.switchOwner).not.toHaveBeenCalled();
      w.env.me = { status: 200, data: { user: ANN } };
      fire(w);
      await vi.advanceTimersByTimeAsync(wait);
      expect(w.env.meAsked).toBe(2);
      expect(w.switchOwner).toHaveBeenCalledWith(ANN);
      await vi.advanceTimersByTimeAsync(1);
      expect(w.env.calls).toContain('GET /books');
      w.scheduler.stop();
    }
  });

  it('asks no more once the service has answered, whoever it named', async () => {
    const w = world();
    w.env.me = { status: 401, data: {} };
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle();
    for (const [, fire] of fires) fire(w);
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(w.env.meAsked).toBe(1);
    expect(w.env.calls).toEqual(['GET /me']);
  });

  it('keeps one question open at a time while the service is slow', async () => {
    const w = world();
    let answer!: (reply: ApiResult) => void;
    (w.env as { me: unknown }).me = new Promise<ApiResult>((resolve) => (answer = resolve));
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle();
    w.win.dispatchEvent(new Event('focus'));
    w.win.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(w.env.meAsked).toBe(1);
    answer({ status: 502, data: {} });
    await settle();
    // That answer said nothing; the next trigger asks again.
    w.env.me = { status: 200, data: { user: ANN } };
    w.win.dispatchEvent(new Event('focus'));
    await settle();
    expect(w.env.meAsked).toBe(2);
    expect(w.switchOwner).toHaveBeenCalledWith(ANN);
  });
});

describe('a scheduler stopped with work under way', () => {
  /** Holds the service's answer to the question or the book list until released. */
  function hold(w: ReturnType<typeof world>, field: 'me' | 'list', reply: ApiResult): () => void {
    let release!: () => void;
    (w.env as Record<typeof field, unknown>)[field] = new Promise<ApiResult>((resolve) => {
      release = () => resolve(reply);
    });
    return release;
  }

  it.each<[string, (w: ReturnType<typeof world>) => () => void]>([
    [
      'a pass that was asked for again meanwhile',
      (w) => {
        signedInWith([book('b1')]);
        const release = hold(w, 'list', { status: 200, data: { books: [] } });
        void w.scheduler.runAccountSync();
        void w.scheduler.runAccountSync();
        return release;
      },
    ],
    [
      'a question of who is signed in that names the writer',
      (w) => {
        const release = hold(w, 'me', { status: 200, data: { user: ANN } });
        void w.scheduler.loadMe();
        return release;
      },
    ],
  ])('lets %s end, then starts nothing more', async (_name, underWay) => {
    const w = world();
    const release = underWay(w);
    await settle();
    let ended = false;
    const stopped = w.scheduler.stop().then(() => (ended = true));
    await settle();
    expect(ended).toBe(false);
    release();
    await stopped;
    w.env.calls.length = 0;
    await vi.advanceTimersByTimeAsync(5 * 60_000);
    expect(w.env.calls).toEqual([]);
  });
});

describe('a book that keeps failing', () => {
  it('neither re-arms a pass by itself nor changes the store, and backs off under edits', async () => {
    const w = world();
    signedInWith([book('b1', { remote: false })]);
    w.env.bookFailure = new SyncFailure('sync');
    // The service lists nothing new: the pass must not hand the store a new shelf for it.
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle();
    const shelf = libraryStore.getState().books;
    await vi.advanceTimersByTimeAsync(59_000);
    const quietPasses = w.env.calls.filter((c) => c === 'GET /books').length;
    expect(quietPasses, JSON.stringify(w.env.calls)).toBe(1);
    expect(libraryStore.getState().books).toBe(shelf);
    expect(libraryStore.getState().sync.status).toBe('error');

    // The writer keeps typing in the failing book, one change every 3 s for ten minutes: without a
    // back-off each change would start a doomed pass.
    w.env.calls.length = 0;
    for (let i = 0; i < 200; i++) {
      const [first] = libraryStore.getState().books;
      libraryStore.setState({ books: [{ ...first, title: 'T' + i }] });
      await vi.advanceTimersByTimeAsync(3_000);
    }
    const busyPasses = w.env.calls.filter((c) => c === 'GET /books').length;
    // Ten minutes hold ten of the minute's passes; the changes add only a few more.
    expect(busyPasses).toBeLessThan(20);
    w.env.bookFailure = null;
    await w.scheduler.runAccountSync();
    expect(libraryStore.getState().sync.status).toBe('idle');
  });
});

describe('a reply that never comes', () => {
  it('fails the pass after the time limit and the next minute’s pass runs', async () => {
    const w = world();
    signedInWith([book('b1')]);
    // The real client under the scheduler: the first book list is taken and never answered.
    let lists = 0;
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string, init: RequestInit) => {
        if (url !== '/api/books') return Promise.resolve(Response.json({ user: ANN }));
        lists += 1;
        if (lists > 1) return Promise.resolve(Response.json({ books: [] }));
        return new Promise<Response>((_resolve, reject) =>
          init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        );
      }),
    );
    const scheduler = createAccountScheduler({
      switchOwner: w.switchOwner,
      libraryGeneration: () => 0,
      online: () => true,
      syncBook: async () => undefined,
    });
    alive.push(scheduler);
    scheduler.startAccountSync(w.win, w.doc);
    await vi.advanceTimersByTimeAsync(10);
    expect(libraryStore.getState().sync.status).toBe('syncing');
    await vi.advanceTimersByTimeAsync(29_980);
    expect(libraryStore.getState().sync.status).toBe('syncing');
    await vi.advanceTimersByTimeAsync(20);
    expect(libraryStore.getState().sync.status).toBe('error');
    // The pass is over: the minute's tick starts the next one, which gets its answer.
    await vi.advanceTimersByTimeAsync(30_300);
    expect(lists).toBe(2);
    expect(libraryStore.getState().sync.status).toBe('idle');
    vi.unstubAllGlobals();
  });
});

describe('a pass of the web edition, whose session every page of the browser shares', () => {
  /** A session another page may be changing: `start` and `end` stand for that page's notices. */
  function otherPages() {
    let epoch = 0;
    let changing = false;
    const settled: Array<() => void> = [];
    const session: SharedSession = {
      epoch: () => epoch,
      changing: () => changing,
      onSettled: (listener) => {
        settled.push(listener);
        return () => undefined;
      },
      change: (run) => run(),
    };
    return {
      session,
      start: () => {
        epoch += 1;
        changing = true;
      },
      end: () => {
        epoch += 1;
        changing = false;
        for (const listener of settled) listener();
      },
    };
  }
  const sent = (calls: string[]) => calls.filter((call) => call !== 'GET /me');

  it.each<[string, ApiResult, string[], AccountUser | null | undefined, string]>([
    [
      'names the library’s owner',
      { status: 200, data: { user: ANN } },
      ['DELETE /books/gone', 'GET /books', 'sync b1'],
      undefined,
      'idle',
    ],
    [
      'names another writer',
      { status: 200, data: { user: { id: 'u2', name: 'Bo' } } },
      [],
      { id: 'u2', name: 'Bo' },
      'idle',
    ],
    ['names nobody', { status: 401, data: {} }, [], null, 'off'],
    ['cannot say', { status: 503, data: {} }, [], undefined, 'error'],
  ])('sends the library only when the session %s', async (_name, me, expected, switchedTo, status) => {
    const w = world({ session: otherPages().session });
    signedInWith([book('b1')], { deletedBooks: ['gone'] });
    w.env.me = me;
    await w.scheduler.runAccountSync();
    expect(w.env.calls[0]).toBe('GET /me');
    expect(sent(w.env.calls)).toEqual(expected);
    if (switchedTo === undefined) expect(w.switchOwner).not.toHaveBeenCalled();
    else expect(w.switchOwner).toHaveBeenCalledWith(switchedTo);
    expect(libraryStore.getState().sync.status).toBe(status);
  });

  it('stops before its next request when another page starts to sign in, and follows once it has', async () => {
    const pages = otherPages();
    const w = world({ session: pages.session });
    signedInWith([book('b1')]);
    w.scheduler.startAccountSync(w.win, w.doc);
    await settle();
    await vi.advanceTimersByTimeAsync(1);
    w.env.calls.length = 0;
    w.env.synced.length = 0;
    let answer!: (reply: ApiResult) => void;
    (w.env as { list: unknown }).list = new Promise<ApiResult>((resolve) => (answer = resolve));
    const pass = w.scheduler.runAccountSync();
    await settle();
    pages.start();
    answer({ status: 200, data: { books: [{ id: 'bos', title: 'B', author: '' }] } });
    await pass;
    expect(w.env.synced).toEqual([]);
    expect(libraryStore.getState().books.map((b) => b.id)).toEqual(['b1']);
    expect(libraryStore.getState().sync.status).toBe('idle');

    // While the change is under way nothing starts; its end asks who is signed in, and follows.
    await w.scheduler.runAccountSync();
    expect(w.env.calls).toEqual(['GET /me', 'GET /books']);
    w.env.me = { status: 200, data: { user: { id: 'u2', name: 'Bo' } } };
    w.env.list = { status: 200, data: { books: [] } };
    pages.end();
    await settle();
    expect(w.switchOwner).toHaveBeenLastCalledWith({ id: 'u2', name: 'Bo' });
  });
});
