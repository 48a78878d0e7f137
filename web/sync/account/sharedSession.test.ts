// Two pages of the web edition in one browser: one cookie jar, one database, each page with its own
// store, account sync and scheduler (fresh modules), against the stand-in account service. One page
// signs out and in as another writer while the other holds the first writer's library.
import 'fake-indexeddb/auto';
import { clear } from 'idb-keyval';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { startAccountService, type AccountService } from '../../../tests/standins/account-service.mjs';
import { CHANGE_HOLD_MS, createSharedSession } from './sharedSession';

let service: AccountService;
const ANN = { id: 'ann', name: 'Ann' };
const BO = { id: 'bo', name: 'Bo' };
const realFetch = globalThis.fetch;

beforeAll(async () => {
  service = await startAccountService({
    accounts: [
      { ...ANN, token: 'tok-ann' },
      { ...BO, token: 'tok-bo' },
    ],
  });
});

afterAll(() => service.stop());

/** The browser's cookie jar: every page's requests carry it, and every reply's cookies land in it. */
const jar = new Map<string, string>();

function signBrowserInAs(accountId: string): void {
  jar.set('qb_session', service.sessionCookie(accountId).value);
}

beforeEach(async () => {
  await clear();
  jar.clear();
  vi.stubGlobal('fetch', async (input: string, init: RequestInit = {}) => {
    const headers = new Headers(init.headers);
    if (jar.size > 0) headers.set('cookie', [...jar].map(([name, value]) => name + '=' + value).join('; '));
    const reply = await realFetch(new URL(input, service.url), { ...init, headers });
    for (const line of reply.headers.getSetCookie()) {
      const [pair] = line.split(';');
      const [name, value] = pair.split('=');
      if (value === '' || /max-age=0/i.test(line)) jar.delete(name);
      else jar.set(name, value);
    }
    return reply;
  });
});

const pages: Array<{ stop(): Promise<void>; flushSaves(): Promise<void> }> = [];

// A page's pass under way (and the one asked for meanwhile) and its last write end before the next
// test empties the database, not in the middle of that test: a page of the test before, still on
// Ann's library, wrote her books of that test into the next test's library of hers.
afterEach(async () => {
  const closing = pages.splice(0);
  await Promise.all(closing.map((page) => page.stop()));
  for (const page of closing) await page.flushSaves().catch(() => undefined);
  vi.unstubAllGlobals();
});

/** A page of the web edition: its library loaded, its scheduler started as the frame starts it. */
async function webPage() {
  vi.resetModules();
  const store = await import('../../store');
  const account = await import('./index');
  await store.libraryStore.getState().init();
  const scheduler = account.createAccountScheduler();
  const win = new EventTarget() as Window;
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' }) as unknown as Document;
  scheduler.startAccountSync(win, doc);
  pages.push({ stop: scheduler.stop, flushSaves: store.flushSaves });
  const state = () => store.libraryStore.getState();
  return {
    ...store,
    ...account,
    scheduler,
    state,
    owner: () => state().owner,
    bookIds: () => state().books.map((book) => book.id),
    chapter: (bookId: string) => state().books.find((book) => book.id === bookId)?.items[0],
    /** Signs the browser in to the account through the service's own sign-in request. */
    signInAs: async (accountId: string) => {
      const reply = await account.apiFetch('/auth/recover', {
        body: { code: service.recoveryCode(accountId) },
      });
      expect(reply.status).toBe(200);
      await account.loadMe();
    },
  };
}

type Page = Awaited<ReturnType<typeof webPage>>;

/** Passes of the page (a pass its own triggers started may be under way) until `holds` holds. */
async function passUntil(page: Page, holds: () => void): Promise<void> {
  await vi.waitFor(
    async () => {
      await page.scheduler.runAccountSync();
      holds();
    },
    { timeout: 10_000, interval: 100 },
  );
}

/** Ann's two pages on her synced book, which the second page has open. */
async function annOnTwoPages() {
  signBrowserInAs('ann');
  const one = await webPage();
  const two = await webPage();
  await vi.waitFor(() => expect([one.owner(), two.owner()]).toEqual(['ann', 'ann']));
  const annsBook = one.state().addBook();
  one.state().setBody(one.state().books[0].activeId, '# Ann\n\nfirst words');
  await passUntil(one, () => expect(service.bookIds('ann')).toContain(annsBook));
  await passUntil(two, () => expect(two.chapter(annsBook)?.body).toBe('# Ann\n\nfirst words'));
  two.state().openBook(annsBook);
  // Bo's own book waits on his service.
  const bosBook = 'bos-book';
  const seeded = await realFetch(service.url + '/api/books/' + bosBook + '/sync', {
    method: 'POST',
    headers: { authorization: 'Bearer tok-bo', 'content-type': 'application/json' },
    body: JSON.stringify({
      cursor: 0,
      meta: { title: 'Bo', author: '' },
      order: ['bo-1'],
      items: [{ id: 'bo-1', kind: 'chapter', title: '', body: '# Bo', baseSeq: 0 }],
    }),
  });
  expect(seeded.status).toBe(200);
  // Both pages have written what they hold, as they do within 600 ms of any change.
  await one.flushSaves();
  await two.flushSaves();
  return { one, two, annsBook, bosBook };
}

/** Ann's page two types in her book and starts a book of its own. */
function annWritesOn(two: Page, annsBook: string): string {
  two.state().setBody(two.chapter(annsBook)!.id, '# Ann\n\nfirst words, and more from page two');
  const newBook = two.state().addBook();
  two.state().setBody(two.chapter(newBook)!.id, '# New\n\nstarted on page two');
  two.state().openBook(annsBook);
  return newBook;
}

/** What is stored in the database as one writer's library, read by a page of its own. */
async function storedLibraryOf(accountId: string): Promise<string[]> {
  const { libraryStorage, libraryKey } = await import('../../store/storage');
  const stored = await libraryStorage.load(libraryKey(accountId));
  return (stored?.library.books ?? []).map((book) => book.id);
}

const ways = {
  // The other page signs out and in through its own requests, and tells this one.
  'signs out and in as Bo in the other page': async (one: Page) => {
    await one.signOutAccount();
    await one.signInAs('bo');
  },
  // The session changes with no page of this library telling (an older page, the service's own
  // screens): the pass's own question is all that guards the library.
  'finds the browser signed in as Bo with no page telling': async () => {
    signBrowserInAs('bo');
  },
};

describe('two pages of one browser, one of them signed in as another writer', () => {
  it.each(Object.keys(ways) as Array<keyof typeof ways>)(
    'keeps each writer’s books on their own service and in their own library when the browser %s, and sends Ann’s text once she is back',
    async (way) => {
      const { one, two, annsBook, bosBook } = await annOnTwoPages();
      const newBook = annWritesOn(two, annsBook);

      await ways[way](one);
      // The page that held Ann's library follows the browser to Bo, and says where her book went.
      await passUntil(two, () => expect(two.owner()).toBe('bo'));
      await passUntil(two, () => expect(two.state().sync.last).not.toBeNull());
      await one.flushSaves();
      await two.flushSaves();
      expect(two.accountBooksLeftNow(two.useAccountBooksLeft.getState(), 'bo')).toEqual([
        { id: annsBook, title: expect.any(String) },
      ]);

      // Nothing of Ann's reached Bo's service or Bo's library, and nothing of Bo's entered hers.
      expect(service.bookIds('bo')).toEqual([bosBook]);
      expect(two.bookIds()).toEqual([bosBook]);
      expect(await storedLibraryOf('bo')).toEqual([bosBook]);
      expect(await storedLibraryOf('ann')).toEqual(expect.arrayContaining([annsBook, newBook]));
      expect(await storedLibraryOf('ann')).not.toContain(bosBook);
      expect(service.book('ann', annsBook)?.items[0].body).toBe('# Ann\n\nfirst words');

      // Ann signs in again in page two: her library comes back with page two's words, which
      // reach her service; the other page follows her back.
      await two.signOutAccount();
      await two.signInAs('ann');
      expect(two.owner()).toBe('ann');
      expect(two.chapter(annsBook)?.body).toBe('# Ann\n\nfirst words, and more from page two');
      await passUntil(two, () =>
        expect(service.book('ann', annsBook)?.items[0].body).toBe(
          '# Ann\n\nfirst words, and more from page two',
        ),
      );
      expect(service.bookIds('ann')).toEqual(expect.arrayContaining([annsBook, newBook]));
      expect(service.bookIds('ann')).not.toContain(bosBook);
      expect(service.bookIds('bo')).toEqual([bosBook]);
      expect(two.bookIds()).not.toContain(bosBook);
      await passUntil(one, () => expect(one.owner()).toBe('ann'));
      expect(one.bookIds()).not.toContain(bosBook);
    },
  );

  it('stops a pass under way before its next request once the other page starts to sign in', async () => {
    const { one, two, annsBook } = await annOnTwoPages();
    annWritesOn(two, annsBook);
    // Page two's pass is held at its book list while page one signs in as Bo.
    const held = service.stall({ method: 'GET', path: '/api/books' });
    const pass = two.scheduler.runAccountSync();
    await held.reached;
    service.clearLog();
    const signIn = one.signInAs('bo');
    await vi.waitFor(() => expect(one.owner()).toBe('bo'));
    held.release();
    await pass;
    await signIn;
    await passUntil(two, () => expect(two.bookIds()).toEqual(['bos-book']));
    expect(service.bookIds('bo')).toEqual(['bos-book']);
    // Not one of Ann's books went out after the sign-in began, to either service.
    const sent = service.requests().filter((r) => r.method === 'POST' && r.path.endsWith('/sync'));
    expect(sent.map((r) => r.path).filter((path) => !path.includes('bos-book'))).toEqual([]);
  });
});

describe('the notices between pages', () => {
  it('holds the other pages while a change is under way and lets them ask once it ends, or once a closed page’s hold runs out', async () => {
    const [one, two] = [createSharedSession(), createSharedSession()];
    let asked = 0;
    two.onSettled(() => (asked += 1));
    let finish!: () => void;
    const change = one.change(() => new Promise<void>((resolve) => (finish = resolve)));
    await vi.waitFor(() => expect(two.changing()).toBe(true));
    const during = two.epoch();
    expect(asked).toBe(0);
    finish();
    await change;
    await vi.waitFor(() => expect(asked).toBe(1));
    expect(two.changing()).toBe(false);
    expect(two.epoch()).toBeGreaterThan(during);

    // A page that closes in the middle of its change never says it ended.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      void one.change(() => new Promise<void>(() => undefined));
      // The notice comes on a turn of the event loop, which the faked timers do not drive.
      while (!two.changing()) await new Promise((resolve) => setImmediate(resolve));
      vi.advanceTimersByTime(CHANGE_HOLD_MS - 1);
      expect(two.changing()).toBe(true);
      vi.advanceTimersByTime(1);
      expect(two.changing()).toBe(false);
      expect(asked).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
