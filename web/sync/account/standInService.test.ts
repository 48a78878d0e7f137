// The account client and the per-book sync against the stand-in account service in Node, in
// desktop mode (bearer token, the service's origin from the build setting), and the stand-in's
// desktop approval handshake that the native sign-in and the approval page rely on.
import 'fake-indexeddb/auto';
import { createHash, randomBytes } from 'node:crypto';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startAccountService, type AccountService } from '../../../tests/standins/account-service.mjs';
import { REQUEST_TIME_LIMIT_MS } from './accountClient';
import { SHELL_GLOBAL_NAME } from './shellApi';

let service: AccountService;
const globals = globalThis as Record<string, unknown>;

beforeAll(async () => {
  service = await startAccountService({ accounts: [{ id: 'ann', name: 'Ann', token: 'tok-ann' }] });
});

afterAll(() => service.stop());

afterEach(() => {
  delete globals[SHELL_GLOBAL_NAME];
  vi.unstubAllEnvs();
});

/** A localStorage stand-in with the members the page uses. */
function memoryStorage() {
  const map = new Map<string, string>();
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
    key: (at: number) => Array.from(map.keys())[at] ?? null,
    get length() {
      return map.size;
    },
  };
}

/** A fresh page in the desktop shell whose token file holds `token`. */
async function desktopPage(token: string | null) {
  vi.stubEnv('VITE_ACCOUNT_BASE_URL', service.url);
  globals[SHELL_GLOBAL_NAME] = {
    core: { invoke: async (command: string) => (command === 'account_token' ? token : null) },
  };
  vi.resetModules();
  const store = await import('../../store');
  const account = await import('./index');
  const { recordedTexts } = await import('./sentRecord');
  store.libraryStore.setState({ account: { id: 'ann', name: 'Ann' } });
  return { ...store, ...account, recordedTexts };
}

describe('the stand-in through the client', () => {
  it('takes a new book, then answers another device’s stub with everything', async () => {
    const one = await desktopPage('tok-ann');
    one.libraryStore.setState({ books: [one.makeBook('Saga', 'en')] });
    const [book] = one.libraryStore.getState().books;
    await one.syncBookWithServer(book.id);
    const synced = one.libraryStore.getState().books[0];
    expect(synced).toMatchObject({ remote: true, metaDirty: false, orderDirty: false });
    expect(synced.items[0]).toMatchObject({ dirty: false, seq: expect.any(Number) });
    expect(service.book('ann', book.id)).toMatchObject({ title: 'Saga', order: [book.items[0].id] });

    const two = await desktopPage('tok-ann');
    const list = await two.apiFetch('/books');
    expect(list.data.books).toContainEqual({ id: book.id, title: 'Saga', author: '' });
    two.libraryStore.setState({
      books: [
        {
          id: book.id,
          title: 'Saga',
          author: '',
          created: 0,
          items: [],
          activeId: '',
          remote: true,
          cursor: 0,
        },
      ],
    });
    await two.syncBookWithServer(book.id);
    const stub = two.libraryStore.getState().books[0];
    expect(stub.items.map((it) => it.body)).toEqual([book.items[0].body]);
    expect(stub).toMatchObject({ genre: 'roman', activeId: book.items[0].id, cursor: synced.cursor });
  });

  it('reports a details change made elsewhere as a conflict and keeps this device’s details', async () => {
    const one = await desktopPage('tok-ann');
    one.libraryStore.setState({ books: [one.makeBook('First title', 'en')] });
    const id = one.libraryStore.getState().books[0].id;
    await one.syncBookWithServer(id);
    const cursor = one.libraryStore.getState().books[0].cursor;
    // Another device renames the book in the meantime.
    const other = await one.apiFetch(one.bookPath(id, 'sync'), {
      body: { cursor, meta: { title: 'Their title', author: '' }, items: [] },
    });
    expect(other.status).toBe(200);
    one.libraryStore.getState().updateBook(id, { title: 'My title' });
    await one.syncBookWithServer(id);
    expect(one.libraryStore.getState().books[0]).toMatchObject({
      title: 'Their title',
      metaDirty: false,
      syncConflict: { meta: { title: 'My title' } },
    });
  });

  it('answers 401 to an unknown token and 410 to a deleted book', async () => {
    const stranger = await desktopPage('tok-nobody');
    await expect(stranger.apiFetch('/me')).resolves.toEqual({ status: 401, data: {} });
    const ann = await desktopPage('tok-ann');
    expect((await ann.apiFetch(ann.bookPath('gone/1'), { method: 'DELETE' })).status).toBe(200);
    const sync = await ann.apiFetch(ann.bookPath('gone/1', 'sync'), { body: { cursor: 0, items: [] } });
    expect(sync.status).toBe(410);
    expect(service.requests().at(-1)?.path).toBe('/api/books/gone%2F1/sync');
  });
});

/**
 * Holds back the account client's time limits, so that the test ends a request's wait when the
 * request is where it wants it, and no test waits 30 s. Other timers run as they would.
 */
function holdTimeLimits() {
  const realSetTimeout = globalThis.setTimeout;
  const held: Array<() => void> = [];
  const spy = vi.spyOn(globalThis, 'setTimeout').mockImplementation(((
    callback: () => void,
    delay?: number,
    ...rest: unknown[]
  ) => {
    if (delay !== REQUEST_TIME_LIMIT_MS) return realSetTimeout(callback, delay, ...rest);
    held.push(callback);
    // A handle the client clears as usual once the reply is in.
    return realSetTimeout(() => undefined, 2 ** 31 - 1);
  }) as typeof setTimeout);
  return {
    /** The limit of the newest request runs out. */
    expireLatest: () => held.at(-1)?.(),
    restore: () => spy.mockRestore(),
  };
}

describe('a reply that comes after the time limit', () => {
  it('takes the service’s copy of a text sent without a reply for this device’s own: after a reload the newest text reaches the service, with no "sync" version and no notice', async () => {
    service.addAccount({ id: 'cy', name: 'Cy', token: 'tok-cy' });
    const cy = { id: 'cy', name: 'Cy' };
    const one = await desktopPage('tok-cy');
    await one.libraryStore.getState().init();
    await one.switchOwner(cy);
    const bookId = one.libraryStore.getState().addBook();
    const chapterId = one.libraryStore.getState().books[0].activeId;
    await one.runAccountSync();
    expect(one.libraryStore.getState().sync.status).toBe('idle');

    one.libraryStore.getState().setBody(chapterId, 'FIRST');
    // The service applies the request and holds its reply past the client's limit.
    const late = service.stall({
      method: 'POST',
      path: '/api' + one.bookPath(bookId, 'sync'),
      phase: 'after',
    });
    const limits = holdTimeLimits();
    const pass = one.runAccountSync();
    await late.reached;
    limits.expireLatest();
    await pass;
    limits.restore();
    late.release();
    const stored = () => service.book('cy', bookId)?.items.find((item) => item.id === chapterId);
    expect(stored()?.body).toBe('FIRST');
    // The writer sees "Sync failed".
    expect(one.libraryStore.getState().sync.status).toBe('error');

    one.libraryStore.getState().setBody(chapterId, 'FIRST SECOND');
    await one.flushSaves();

    // The page reloads before the next pass: what went out unanswered comes back with the library.
    const two = await desktopPage('tok-cy');
    await two.libraryStore.getState().init();
    await two.switchOwner(cy);
    const chapter = () =>
      two.libraryStore
        .getState()
        .books.find((book) => book.id === bookId)!
        .items.find((item) => item.id === chapterId)!;
    expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: true });
    await two.runAccountSync();
    // The refusal of the old seq was of this device's own text: the seq is taken, the text stays.
    expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: true, seq: stored()?.seq });
    await two.runAccountSync();

    expect(stored()?.body).toBe('FIRST SECOND');
    expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: false, seq: stored()?.seq });
    expect(chapter().versions.filter((version) => version.label === 'sync')).toEqual([]);
    expect(chapter()).not.toHaveProperty('unanswered');
    expect(two.useReplacedChapters.getState().chapters).toEqual([]);
    expect(two.libraryStore.getState().sync.status).toBe('idle');
  });
});

/** localStorage filled by the origin's other data: it reads, and refuses every write. */
function fullStorage() {
  const storage = memoryStorage();
  storage.setItem('other data of the origin', 'x'.repeat(64));
  return Object.assign(storage, {
    setItem: () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    },
  });
}

/** Another device of the account puts `body` on the chapter over the service's `baseSeq`. */
async function anotherDeviceWrites(
  account: string,
  bookId: string,
  chapterId: string,
  body: string,
  baseSeq: number,
) {
  const reply = await fetch(service.url + '/api/books/' + encodeURIComponent(bookId) + '/sync', {
    method: 'POST',
    headers: { authorization: 'Bearer tok-' + account, 'content-type': 'application/json' },
    body: JSON.stringify({
      cursor: 0,
      items: [{ id: chapterId, kind: 'chapter', title: '', body, baseSeq }],
    }),
  });
  expect(reply.status).toBe(200);
}

describe.each([
  ['with room in localStorage', memoryStorage],
  ['with localStorage full', fullStorage],
])('a reply that never reaches the page that sent the text, %s', (room, storage) => {
  // localStorage outlives a page and its reload; one stand-in is shared by every page of a test.
  beforeEach(() => void vi.stubGlobal('localStorage', storage()));
  afterEach(() => void vi.unstubAllGlobals());
  const run = room.replace(/\W+/g, '-');

  /**
   * Cy's book is synced; the writer types FIRST and the pass sends it; the service applies it and
   * holds the reply; the writer types SECOND and the library is written. The pass is still out.
   */
  async function firstAppliedReplyOut(account: string) {
    service.addAccount({ id: account, name: account, token: 'tok-' + account });
    const user = { id: account, name: account };
    const one = await desktopPage('tok-' + account);
    await one.libraryStore.getState().init();
    await one.switchOwner(user);
    const bookId = one.libraryStore.getState().addBook();
    const chapterId = one.libraryStore.getState().books[0].activeId;
    await one.runAccountSync();
    expect(one.libraryStore.getState().sync.status).toBe('idle');

    one.libraryStore.getState().setBody(chapterId, 'FIRST');
    const late = service.stall({
      method: 'POST',
      path: '/api' + one.bookPath(bookId, 'sync'),
      phase: 'after',
    });
    const firstPass = one.runAccountSync();
    await late.reached;
    const stored = () => service.book(account, bookId)?.items.find((item) => item.id === chapterId);
    expect(stored()?.body).toBe('FIRST');
    one.libraryStore.getState().setBody(chapterId, 'FIRST SECOND');
    await one.flushSaves();
    return { user, one, bookId, chapterId, late, firstPass, stored };
  }

  type Page = Awaited<ReturnType<typeof desktopPage>>;
  type Setting = Awaited<ReturnType<typeof firstAppliedReplyOut>>;

  /** The page the writer goes on with, and an end for the first page's request. */
  const afterwards: Record<string, (setting: Setting) => Promise<Page>> = {
    // A reload ends the page; its request never answers it (let go at the test's end).
    'the page reloads': async ({ user }) => {
      const two = await desktopPage('tok-' + user.id);
      await two.libraryStore.getState().init();
      await two.switchOwner(user);
      return two;
    },
    // The same page: the library goes to the guest and comes back, and the reply comes after that.
    'the writer signs out and back in': async ({ user, one, late, firstPass }) => {
      await one.switchOwner(null);
      await one.switchOwner(user);
      late.release();
      await firstPass;
      return one;
    },
  };

  it.each(Object.keys(afterwards))(
    'sends the writer’s newest text when %s while the reply is out, with no "sync" version and no notice',
    async (how) => {
      const setting = await firstAppliedReplyOut(run + '-late-' + Object.keys(afterwards).indexOf(how));
      const { bookId, chapterId, late, firstPass, stored } = setting;
      try {
        const page = await afterwards[how](setting);
        const chapter = () =>
          page.libraryStore
            .getState()
            .books.find((book) => book.id === bookId)!
            .items.find((item) => item.id === chapterId)!;
        expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: true });
        // The service refuses the old seq with FIRST, this device's own text: the seq is taken,
        // the writer's text stays to go out on it.
        await page.runAccountSync();
        expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: true, seq: stored()?.seq });
        await page.runAccountSync();

        expect(stored()?.body).toBe('FIRST SECOND');
        expect(chapter()).toMatchObject({ body: 'FIRST SECOND', dirty: false, seq: stored()?.seq });
        expect(chapter().versions.filter((version) => version.label === 'sync')).toEqual([]);
        expect(page.useReplacedChapters.getState().chapters).toEqual([]);
        expect(page.libraryStore.getState().sync.status).toBe('idle');
        // Settled by the replies: nothing of the book is left in doubt, and the record knows the
        // service's text as this device's at its seq.
        expect(await page.recordedTexts(setting.user.id, bookId)).toEqual(
          new Map([
            [chapterId, [{ print: expect.any(String), seq: stored()?.seq, changed: expect.any(Number) }]],
          ]),
        );
      } finally {
        late.drop();
        await firstPass;
      }
    },
  );

  it('still gives way to another device’s text, with a "sync" version and a notice', async () => {
    const setting = await firstAppliedReplyOut(run + '-late-foreign');
    const { user, bookId, chapterId, late, firstPass, stored } = setting;
    try {
      // Another device changes the chapter after FIRST, then the page reloads.
      await anotherDeviceWrites(user.id, bookId, chapterId, 'OTHER', stored()!.seq);
      const two = await afterwards['the page reloads'](setting);
      await two.runAccountSync();

      const chapter = two.libraryStore
        .getState()
        .books.find((book) => book.id === bookId)!
        .items.find((item) => item.id === chapterId)!;
      expect(chapter).toMatchObject({ body: 'OTHER', dirty: false, seq: stored()?.seq });
      expect(chapter.versions[0]).toMatchObject({ body: 'FIRST SECOND', label: 'sync' });
      expect(two.useReplacedChapters.getState().chapters).toEqual([
        { owner: user.id, bookId, itemId: chapterId },
      ]);
      expect(stored()?.body).toBe('OTHER');
    } finally {
      late.drop();
      await firstPass;
    }
  });

  /**
   * The page that sent FIRST gets its reply after the limit and stays open behind another page of
   * the library (a page out of sight takes in no other page's writes). The writer goes on in the
   * second page, whose newest text reaches the service; then `after` happens, and the page left
   * behind runs its next pass, which sends its older FIRST on the old seq.
   */
  it.each<[string, string | null, string, boolean]>([
    ['its own newer text from the other page', null, 'FIRST SECOND', false],
    ['another device’s later text', 'OTHER', 'OTHER', true],
  ])(
    'in a page left behind by another page of the library, takes %s',
    async (_name, otherText, newest, foreign) => {
      const account = run + '-behind-' + (foreign ? 'foreign' : 'own');
      service.addAccount({ id: account, name: account, token: 'tok-' + account });
      const user = { id: account, name: account };
      const one = await desktopPage('tok-' + account);
      await one.libraryStore.getState().init();
      await one.switchOwner(user);
      const bookId = one.libraryStore.getState().addBook();
      const chapterId = one.libraryStore.getState().books[0].activeId;
      await one.runAccountSync();
      one.libraryStore.getState().setBody(chapterId, 'FIRST');
      const late = service.stall({
        method: 'POST',
        path: '/api' + one.bookPath(bookId, 'sync'),
        phase: 'after',
      });
      const limits = holdTimeLimits();
      const pass = one.runAccountSync();
      await late.reached;
      limits.expireLatest();
      await pass;
      limits.restore();
      late.release();
      await one.flushSaves();
      const stored = () => service.book(account, bookId)?.items.find((item) => item.id === chapterId);
      expect(stored()?.body).toBe('FIRST');

      const two = await desktopPage('tok-' + account);
      await two.libraryStore.getState().init();
      await two.switchOwner(user);
      // The writer goes on later than FIRST was written, as a writer does.
      const firstWritten = one.libraryStore
        .getState()
        .books[0].items.find((it) => it.id === chapterId)!.updated;
      await vi.waitFor(() => expect(Date.now()).toBeGreaterThan(firstWritten));
      two.libraryStore.getState().setBody(chapterId, 'FIRST SECOND');
      await two.runAccountSync();
      await two.runAccountSync();
      expect(stored()?.body).toBe('FIRST SECOND');
      await two.flushSaves();
      if (otherText !== null) await anotherDeviceWrites(account, bookId, chapterId, otherText, stored()!.seq);

      await one.runAccountSync();
      const chapter = one.libraryStore
        .getState()
        .books.find((book) => book.id === bookId)!
        .items.find((item) => item.id === chapterId)!;
      expect(chapter).toMatchObject({ body: newest, dirty: false, seq: stored()?.seq });
      expect(stored()?.body).toBe(newest);
      const versions = chapter.versions.filter((version) => version.label === 'sync');
      const notices = one.useReplacedChapters.getState().chapters;
      if (foreign) {
        expect(versions.map((version) => version.body)).toEqual(['FIRST']);
        expect(notices).toEqual([{ owner: account, bookId, itemId: chapterId }]);
      } else {
        expect(versions).toEqual([]);
        expect(notices).toEqual([]);
      }
      expect(one.libraryStore.getState().sync.status).toBe('idle');
    },
  );
});

describe('a start while the service cannot say who is signed in', () => {
  it('keeps the guest book the writer started meanwhile out of the account, in the guest library with its text, and says so', async () => {
    service.addAccount({ id: 'dee', name: 'Dee', token: 'tok-dee' });
    service.clearLog();
    service.fail({ status: 500, count: 1, method: 'GET', path: '/api/me' });
    const page = await desktopPage('tok-dee');
    page.libraryStore.setState({ account: null });
    await page.libraryStore.getState().init();
    const scheduler = page.createAccountScheduler();
    const win = new EventTarget() as Window;
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' }) as unknown as Document;
    scheduler.startAccountSync(win, doc);
    let bookId = '';
    try {
      await vi.waitFor(() =>
        expect(
          service
            .requests()
            .filter((r) => r.path === '/api/me')
            .map((r) => r.status),
        ).toEqual([500]),
      );
      expect(page.libraryStore.getState().owner).toBeNull();

      // The guest library is on screen: the writer starts a book and types.
      bookId = page.libraryStore.getState().addBook();
      page.libraryStore
        .getState()
        .setBody(
          page.libraryStore.getState().books[0].activeId,
          '# Guest\n\nwritten while the service was down',
        );

      // Later the service answers: the account's library replaces the guest one.
      await vi.waitFor(() => {
        win.dispatchEvent(new Event('focus'));
        expect(page.libraryStore.getState().owner).toBe('dee');
      });
      expect(page.useGuestBooksKept.getState()).toEqual({
        owner: 'dee',
        books: [{ id: bookId, title: 'Untitled book' }],
      });
      expect(page.libraryStore.getState().books.map((book) => book.id)).not.toContain(bookId);
      await vi.waitFor(() => expect(page.libraryStore.getState().sync.last).not.toBeNull());
      expect(service.bookIds('dee')).not.toContain(bookId);
    } finally {
      await scheduler.stop();
    }

    await page.switchOwner(null);
    const guestBook = page.libraryStore.getState().books.find((book) => book.id === bookId);
    expect(guestBook?.items[0].body).toBe('# Guest\n\nwritten while the service was down');
  });
});

describe('a sign-in that ends while the writer types', () => {
  it('names the open book, kept in the account’s library, until the writer signs in again and its text goes out', async () => {
    service.addAccount({ id: 'eve', name: 'Eve', token: 'tok-eve' });
    const eve = { id: 'eve', name: 'Eve' };
    const page = await desktopPage('tok-eve');
    await page.libraryStore.getState().init();
    await page.switchOwner(eve);
    const bookId = page.libraryStore.getState().addBook();
    const { activeId: chapterId, title } = page.libraryStore.getState().books[0];
    await page.runAccountSync();
    const left = () =>
      page.accountBooksLeftNow(page.useAccountBooksLeft.getState(), page.libraryStore.getState().owner);
    expect(left()).toEqual([]);

    page.libraryStore.getState().setBody(chapterId, '# Eve\n\nwritten as the sign-in ended');
    service.fail({ status: 401, count: 1, method: 'POST', path: '/api' + page.bookPath(bookId, 'sync') });
    await page.runAccountSync();
    expect(page.libraryStore.getState()).toMatchObject({ owner: null, sync: { status: 'off' } });
    expect(left()).toEqual([{ id: bookId, title }]);

    await page.loadMe();
    expect(page.libraryStore.getState().owner).toBe('eve');
    expect(left()).toEqual([]);
    await page.runAccountSync();
    expect(service.book('eve', bookId)?.items.find((item) => item.id === chapterId)?.body).toBe(
      '# Eve\n\nwritten as the sign-in ended',
    );
  });
});

describe('the stand-in’s desktop approval', () => {
  const verifier = randomBytes(48).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');

  async function post(path: string, body: unknown, cookie?: string) {
    const reply = await fetch(service.url + path, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...(cookie ? { cookie } : {}) },
      body: JSON.stringify(body),
    });
    return { status: reply.status, data: (await reply.json()) as Record<string, unknown> };
  }

  it('gives a signed-in browser a one-time code that the verifier turns into a working token', async () => {
    const session = service.sessionCookie('ann');
    expect((await post('/api/auth/desktop/code', { challenge })).status).toBe(401);
    const { data } = await post('/api/auth/desktop/code', { challenge }, `${session.name}=${session.value}`);
    expect(data.code).toEqual(expect.any(String));

    expect(
      (await post('/api/auth/desktop/token', { code: data.code, verifier: verifier + 'x' })).status,
    ).toBe(400);
    const exchanged = await post('/api/auth/desktop/token', { code: data.code, verifier });
    expect(exchanged.status).toBe(200);
    expect((await post('/api/auth/desktop/token', { code: data.code, verifier })).status).toBe(400);

    const page = await desktopPage(exchanged.data.token as string);
    await expect(page.apiFetch('/me')).resolves.toMatchObject({ status: 200, data: { user: { id: 'ann' } } });
  });
});
