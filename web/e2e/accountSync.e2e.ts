// Two devices on one account of the stand-in account service, each a browser context with its
// own storage, syncing books through the real client and merge. The page bundles the store and the
// account sync only; it is served by the stand-in at its own origin (the web edition, signed in by
// the service's cookie) or, for the desktop mode, from another origin with a shell stub.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import {
  startAccountService,
  type AccountService,
  type Stall,
} from '../../tests/standins/account-service.mjs';
import type { Book, BookItem } from '../store';
import { buildSyncFixture } from './fixtures/sync/build';
import type { SyncFixture } from './fixtures/sync/main';
import { syncNoticeTexts } from '../account/syncNoticeTexts';
import {
  collectPageErrors,
  launchChromium,
  newBookFromTemplate,
  newIsolatedContext,
  serveDist,
  type StaticServer,
} from './harness';
import { storedUnder } from './keyval';
import { openDevicePage, StoreDevice } from './syncDevice';

type Fixture = { qb: SyncFixture };

let fixtureDir: string;
let service: AccountService;
let browser: Browser;
let otherOrigin: StaticServer;
const contexts: BrowserContext[] = [];
let accountCount = 0;

beforeAll(async () => {
  fixtureDir = await mkdtemp(join(tmpdir(), 'qb-sync-e2e-'));
  service = await startAccountService({ staticDir: fixtureDir });
  await buildSyncFixture(service.url, fixtureDir);
  otherOrigin = await serveDist(fixtureDir);
  browser = await launchChromium();
});

// Each test's devices go when it ends, so that a run never holds more than two pages.
afterEach(async () => {
  for (const context of contexts.splice(0)) await context.close();
});

afterAll(async () => {
  await browser?.close();
  await otherOrigin?.close();
  await service?.stop();
  if (fixtureDir) await rm(fixtureDir, { recursive: true, force: true });
});

function newAccount(): string {
  accountCount += 1;
  const id = 'writer-' + accountCount;
  service.addAccount({ id, name: 'Writer ' + accountCount });
  return id;
}

class Device extends StoreDevice {
  pass(): Promise<void> {
    return this.page.evaluate(() => (window as unknown as Fixture).qb.pass());
  }

  setBody(bookId: string, itemId: string, text: string): Promise<void> {
    return this.page.evaluate(
      ([book, item, body]) => {
        const store = (window as unknown as Fixture).qb.store;
        store.getState().openBook(book);
        store.getState().setBody(item, body);
      },
      [bookId, itemId, text] as const,
    );
  }

  purgeItem(bookId: string, itemId: string): Promise<void> {
    return this.page.evaluate(
      ([book, item]) => {
        const store = (window as unknown as Fixture).qb.store;
        store.getState().openBook(book);
        store.getState().trashItem(item);
        store.getState().purgeItem(item);
      },
      [bookId, itemId] as const,
    );
  }

  /**
   * A pass whose request `held` holds until the time limit runs out on the page's clock (the test's
   * own clock is not moved); yields how the pass ended. The page's clock stays installed.
   */
  async passOutOfTime(held: Stall): Promise<string> {
    await this.page.clock.install();
    const ended = this.page.evaluate(() =>
      (window as unknown as Fixture).qb.pass().then(
        () => 'completed',
        (error: Error) => error.name,
      ),
    );
    await held.reached;
    await this.page.clock.runFor(30_000);
    return ended;
  }

  async item(bookId: string, itemId: string): Promise<BookItem | undefined> {
    return (await this.book(bookId))?.items.find((it) => it.id === itemId);
  }
}

/**
 * Fills the page origin's localStorage with other data until it takes not one more character, as
 * another part of a site can: every later write of the page to it is refused.
 */
async function fillLocalStorage(page: Device['page']): Promise<void> {
  const refused = await page.evaluate(() => {
    let size = 1 << 20;
    let at = 0;
    while (size > 0) {
      try {
        localStorage.setItem('f' + at, 'x'.repeat(size));
        at += 1;
      } catch {
        size = Math.floor(size / 2);
      }
    }
    try {
      localStorage.setItem('one more', 'x');
      return false;
    } catch {
      return true;
    }
  });
  expect(refused).toBe(true);
}

/**
 * Tells the page that it went out of sight, as the engine tells a tab in the background (headless
 * Chromium shows every page): the page then writes what it holds and takes in no other page's
 * writes until it is shown again.
 */
async function sendToBackground(page: Device['page']): Promise<void> {
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

/** A device of the web edition: the page at the service's origin, signed in by its cookie. */
async function webDevice(accountId: string): Promise<Device> {
  const { page, errors } = await openDevicePage(browser, contexts, service.url, {
    id: accountId,
    cookie: service.sessionCookie(accountId),
  });
  return new Device(page, errors);
}

/** Every live item of the book on the service, by id. */
function serviceBodies(accountId: string, bookId: string): Record<string, string> {
  const stored = service.book(accountId, bookId);
  return Object.fromEntries((stored?.items ?? []).filter((it) => !it.deleted).map((it) => [it.id, it.body]));
}

function pending(book: Book | undefined): string[] {
  return (book?.items ?? []).filter((it) => it.dirty === true || it.seq === undefined).map((it) => it.id);
}

describe('two devices on one account', () => {
  it('bring edits of different chapters to both sides', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# One\n\nfirst', '# Two\n\nsecond']);
    await one.pass();
    await two.pass();
    expect((await two.book(bookId))?.items.map((it) => it.body)).toEqual([
      '# One\n\nfirst',
      '# Two\n\nsecond',
    ]);

    await one.setBody(bookId, chapterIds[0], '# One\n\nfirst, edited on one');
    await two.setBody(bookId, chapterIds[1], '# Two\n\nsecond, edited on two');
    await one.pass();
    await two.pass();
    await one.pass();
    for (const device of [one, two]) {
      const book = await device.book(bookId);
      expect(book?.items.map((it) => it.body)).toEqual([
        '# One\n\nfirst, edited on one',
        '# Two\n\nsecond, edited on two',
      ]);
      expect(pending(book)).toEqual([]);
      expect(device.errors).toEqual([]);
    }
  });

  it('keep both texts of one chapter edited on both sides', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Shared\n\nbase']);
    const [chapter] = chapterIds;
    await one.pass();
    await two.pass();

    await one.setBody(bookId, chapter, '# Shared\n\nthe words of one');
    await two.setBody(bookId, chapter, '# Shared\n\nthe words of two');
    await one.pass();
    await two.pass();
    await one.pass();

    // The first to reach the service keeps its text; the other takes it and keeps its own as a
    // version marked as replaced by a sync.
    const onTwo = await two.item(bookId, chapter);
    expect(onTwo?.body).toBe('# Shared\n\nthe words of one');
    expect(onTwo?.versions[0]).toMatchObject({ body: '# Shared\n\nthe words of two', label: 'sync' });
    expect((await one.item(bookId, chapter))?.body).toBe('# Shared\n\nthe words of one');
    expect(serviceBodies(account, bookId)[chapter]).toBe('# Shared\n\nthe words of one');
    expect(pending(await two.book(bookId))).toEqual([]);
  });

  it('bring back a chapter that one deleted after the other edited it', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Keep\n\nstays', '# Doomed\n\nold text']);
    await one.pass();
    await two.pass();

    await two.setBody(bookId, chapterIds[1], '# Doomed\n\nnew words on two');
    await two.pass();
    await one.purgeItem(bookId, chapterIds[1]);
    await one.pass();

    for (const device of [one, two]) {
      expect((await device.item(bookId, chapterIds[1]))?.body).toBe('# Doomed\n\nnew words on two');
    }
    expect((await one.book(bookId))?.removed ?? []).toEqual([]);
    expect(serviceBodies(account, bookId)[chapterIds[1]]).toBe('# Doomed\n\nnew words on two');
  });

  it('keep an edit made to a chapter that the other had already deleted', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Keep\n\nstays', '# Doomed\n\nold text']);
    await one.pass();
    await two.pass();

    await one.purgeItem(bookId, chapterIds[1]);
    await one.pass();
    expect(serviceBodies(account, bookId)[chapterIds[1]]).toBeUndefined();
    await two.setBody(bookId, chapterIds[1], '# Doomed\n\nwritten after the deletion');
    await two.pass();
    await two.pass();
    await one.pass();

    for (const device of [one, two]) {
      expect((await device.item(bookId, chapterIds[1]))?.body).toBe('# Doomed\n\nwritten after the deletion');
      expect(pending(await device.book(bookId))).toEqual([]);
    }
  });

  it.each([
    ['answers 500', 'fail'],
    ['takes the request and never answers', 'stall'],
  ])(
    'finish the work on the next pass when the service %s mid-pass, with no text twice',
    async (_name, how) => {
      const account = newAccount();
      const [one, two] = [await webDevice(account), await webDevice(account)];
      const first = await one.addBook(['# A\n\nalpha']);
      const second = await one.addBook(['# B\n\nbeta']);
      await one.pass();
      await one.setBody(second.bookId, second.chapterIds[0], '# B\n\nbeta and more');
      await one.setBody(first.bookId, first.chapterIds[0], '# A\n\nalpha and more');
      // A new chapter in the book whose request fails: it goes out again with baseSeq 0.
      await one.page.evaluate(() => (window as unknown as Fixture).qb.store.getState().addItem('chapter'));

      // The pass goes through the shelf in order: the second book (first on the shelf) gets through,
      // the first book's request fails.
      const path = '/api/books/' + encodeURIComponent(first.bookId) + '/sync';
      if (how === 'fail') {
        service.fail({ path, status: 500 });
        await expect(one.pass()).rejects.toThrow();
      } else {
        const stall = service.stall({ path, phase: 'after' });
        const failed = expect(one.pass()).rejects.toThrow();
        await stall.reached;
        stall.drop();
        await failed;
      }
      await one.pass();
      await two.pass();

      for (const { bookId } of [first, second]) {
        const mine = await one.book(bookId);
        const theirs = await two.book(bookId);
        expect(pending(mine)).toEqual([]);
        expect(theirs?.items.map((it) => it.body)).toEqual(mine?.items.map((it) => it.body));
        expect(Object.keys(serviceBodies(account, bookId)).sort()).toEqual(
          mine?.items.map((it) => it.id).sort(),
        );
        // The text that went out twice is once on the service and once on each device.
        expect(mine?.items.filter((it) => it.body.includes('and more'))).toHaveLength(1);
        expect(mine?.items.every((it) => !it.versions.some((v) => v.label === 'sync'))).toBe(true);
      }
    },
  );

  it('keep a book deleted on the other device as a local book that sends nothing more, and stop on a 401', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Gone\n\ntext']);
    await one.pass();
    await two.pass();
    // One deletes the book on the service while two keeps writing in it.
    await one.page.evaluate(
      ([id]) =>
        (window as unknown as Fixture).qb.apiFetch('/books/' + encodeURIComponent(id), { method: 'DELETE' }),
      [bookId] as const,
    );
    await two.setBody(bookId, chapterIds[0], '# Gone\n\ntext kept here');
    await two.pass();
    const kept = await two.book(bookId);
    expect(kept?.accountRemoved).toEqual(expect.any(Number));
    expect(kept?.remote).toBeUndefined();
    expect(kept?.items.map((it) => [it.body, it.seq])).toEqual([['# Gone\n\ntext kept here', undefined]]);

    service.clearLog();
    await two.setBody(bookId, chapterIds[0], '# Gone\n\nwritten on after it left the account');
    await two.pass();
    expect(service.requests().map((r) => r.method + ' ' + r.path)).toEqual(['GET /api/books']);
    expect((await two.item(bookId, chapterIds[0]))?.body).toBe(
      '# Gone\n\nwritten on after it left the account',
    );
    expect(two.errors).toEqual([]);

    service.fail({ path: '/api/books', status: 401 });
    await expect(two.pass()).rejects.toThrow('auth');
  });

  it('fail a pass whose reply never comes after the time limit, and finish on the next', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Held\n\nfirst']);
    await one.pass();
    await one.setBody(bookId, chapterIds[0], '# Held\n\nsecond');

    // The service takes the request and stays silent.
    const held = service.stall({ path: '/api/books/' + encodeURIComponent(bookId) + '/sync' });
    expect(await one.passOutOfTime(held)).toBe('TimeoutError');
    held.drop();

    await one.pass();
    await two.pass();
    expect((await two.item(bookId, chapterIds[0]))?.body).toBe('# Held\n\nsecond');
    expect(pending(await one.book(bookId))).toEqual([]);
  });
});

describe('a reply that comes after the time limit for a request the service applied', () => {
  it('leaves the writer’s newest text in place across a reload and brings it to the service, with no "sync" version', async () => {
    const account = newAccount();
    const [one, two] = [await webDevice(account), await webDevice(account)];
    const { bookId, chapterIds } = await one.addBook(['# Late\n\nzero']);
    const [chapterId] = chapterIds;
    await one.pass();
    await one.setBody(bookId, chapterId, '# Late\n\nFIRST');

    // The service applies the request and holds its reply past the limit.
    const late = service.stall({
      path: '/api/books/' + encodeURIComponent(bookId) + '/sync',
      phase: 'after',
    });
    expect(await one.passOutOfTime(late)).toBe('TimeoutError');
    late.release();
    expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nFIRST');

    await one.setBody(bookId, chapterId, '# Late\n\nFIRST SECOND');
    // The library is written (its save timer runs on the page's clock), then the page reloads.
    await one.page.clock.runFor(1_000);
    await expect
      .poll(() => one.page.evaluate(() => (window as unknown as Fixture).qb.store.getState().saving))
      .toBe(false);
    await one.page.reload();
    await one.page.waitForSelector('body[data-ready]', { state: 'attached' });
    await one.page.evaluate((id) => (window as unknown as Fixture).qb.switchOwner({ id, name: id }), account);

    await one.pass();
    await one.pass();
    await two.pass();
    expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nFIRST SECOND');
    for (const device of [one, two]) {
      const item = await device.item(bookId, chapterId);
      expect(item?.body).toBe('# Late\n\nFIRST SECOND');
      expect(item?.versions.filter((version) => version.label === 'sync')).toEqual([]);
      expect(pending(await device.book(bookId))).toEqual([]);
    }
    expect(one.errors).toEqual([]);
  });
});

describe('a reply that never reaches the page that sent the text', () => {
  /** A device of the account on `page`, signed in and with the account's library. */
  async function signedIn(page: Device['page'], errors: string[], account: string): Promise<Device> {
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    await page.evaluate((id) => (window as unknown as Fixture).qb.switchOwner({ id, name: id }), account);
    return new Device(page, errors);
  }

  /** What ends the page that sent FIRST, or its library; yields the page the writer goes on with. */
  const afterwards: Record<string, (one: Device, account: string, late: Stall) => Promise<Device>> = {
    'the page reloads': async (one, account) => {
      await one.page.reload();
      return signedIn(one.page, one.errors, account);
    },
    'the page is closed and another opened': async (one, account) => {
      const context = one.page.context();
      await one.page.close();
      const page = await context.newPage();
      const errors = collectPageErrors(page);
      await page.goto(service.url + '/');
      return signedIn(page, errors, account);
    },
    'the writer signs out and back in': async (one, account, late) => {
      await one.page.evaluate(() => (window as unknown as Fixture).qb.signOut());
      expect(
        await one.page.evaluate(() => (window as unknown as Fixture).qb.store.getState().owner),
      ).toBeNull();
      await one.page.context().addCookies([service.sessionCookie(account)]);
      const device = await signedIn(one.page, one.errors, account);
      // The reply comes now, to a library that changed owner under it.
      late.release();
      return device;
    },
  };

  /**
   * The account's book is synced; the writer types FIRST and a pass sends it; the service applies it
   * and holds its reply; the writer types SECOND and the library is written. The pass is still out.
   * With `full`, the origin's other data has filled localStorage before the pass.
   */
  async function firstAppliedReplyOut(full = false) {
    const account = newAccount();
    const one = await webDevice(account);
    const { bookId, chapterIds } = await one.addBook(['# Late\n\nzero']);
    const [chapterId] = chapterIds;
    await one.pass();
    if (full) await fillLocalStorage(one.page);
    await one.setBody(bookId, chapterId, '# Late\n\nFIRST');
    const late = service.stall({
      path: '/api/books/' + encodeURIComponent(bookId) + '/sync',
      phase: 'after',
    });
    await one.page.evaluate(() => void (window as unknown as Fixture).qb.pass().catch(() => undefined));
    await late.reached;
    expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nFIRST');
    await one.setBody(bookId, chapterId, '# Late\n\nFIRST SECOND');
    await expect
      .poll(() => one.page.evaluate(() => (window as unknown as Fixture).qb.store.getState().saving))
      .toBe(false);
    return { account, one, bookId, chapterId, late };
  }

  const notices = (device: Device) =>
    device.page.evaluate(() => (window as unknown as Fixture).qb.replacedChapters());

  it.each([...Object.keys(afterwards).map((how) => [how, '']), ['the page reloads', ', localStorage full']])(
    'brings the writer’s newest text to the service when %s while the reply is out%s, with no "sync" version and no notice',
    async (how, full) => {
      const { account, one, bookId, chapterId, late } = await firstAppliedReplyOut(full !== '');
      try {
        const device = await afterwards[how](one, account, late);
        expect((await device.item(bookId, chapterId))?.body).toBe('# Late\n\nFIRST SECOND');
        await device.pass();
        await device.pass();

        expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nFIRST SECOND');
        const item = await device.item(bookId, chapterId);
        expect(item?.body).toBe('# Late\n\nFIRST SECOND');
        expect(item?.versions.filter((version) => version.label === 'sync')).toEqual([]);
        expect(pending(await device.book(bookId))).toEqual([]);
        expect(await notices(device)).toEqual([]);
        expect(device.errors).toEqual([]);
      } finally {
        late.drop();
      }
    },
  );

  it.each(['', ', localStorage full'])(
    'still lets another device’s later text win%s, with the writer’s text as a "sync" version and a notice',
    async (full) => {
      const { account, one, bookId, chapterId, late } = await firstAppliedReplyOut(full !== '');
      try {
        const two = await webDevice(account);
        await two.pass();
        await two.setBody(bookId, chapterId, '# Late\n\nOTHER');
        await two.pass();
        expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nOTHER');

        const device = await afterwards['the page reloads'](one, account, late);
        await device.pass();
        const item = await device.item(bookId, chapterId);
        expect(item?.body).toBe('# Late\n\nOTHER');
        expect(item?.versions[0]).toMatchObject({ body: '# Late\n\nFIRST SECOND', label: 'sync' });
        expect(await notices(device)).toEqual([{ owner: account, bookId, itemId: chapterId }]);
        expect(serviceBodies(account, bookId)[chapterId]).toBe('# Late\n\nOTHER');
      } finally {
        late.drop();
      }
    },
  );
});

describe('a page left out of sight behind another page of the library', () => {
  /**
   * Page one sends FIRST, the service applies it and its reply comes after the limit; the page goes
   * out of sight (it takes in no other page's writes until it is shown). A second page of the same
   * browser opens the library, the writer types on there and its passes bring FIRST SECOND to the
   * service; then `after` happens, and page one's next pass sends its older FIRST on the old seq.
   */
  it.each<[string, boolean]>([
    ['its own newer text from the other page, with no "sync" version and no notice', false],
    ['another device’s later text, with its own text as a "sync" version and a notice', true],
  ])('takes %s', async (_name, foreign) => {
    const account = newAccount();
    const one = await webDevice(account);
    const { bookId, chapterIds } = await one.addBook(['# Behind\n\nzero']);
    const [chapterId] = chapterIds;
    await one.pass();
    await one.setBody(bookId, chapterId, '# Behind\n\nFIRST');
    const late = service.stall({
      path: '/api/books/' + encodeURIComponent(bookId) + '/sync',
      phase: 'after',
    });
    expect(await one.passOutOfTime(late)).toBe('TimeoutError');
    late.release();
    expect(serviceBodies(account, bookId)[chapterId]).toBe('# Behind\n\nFIRST');
    // The library is written (its save timer runs on the page's clock), then the page is hidden.
    await one.page.clock.runFor(1_000);
    await expect
      .poll(() => one.page.evaluate(() => (window as unknown as Fixture).qb.store.getState().saving))
      .toBe(false);
    await sendToBackground(one.page);

    const page = await one.page.context().newPage();
    const errors = collectPageErrors(page);
    await page.goto(service.url + '/');
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    await page.evaluate((id) => (window as unknown as Fixture).qb.switchOwner({ id, name: id }), account);
    const two = new Device(page, errors);
    expect((await two.item(bookId, chapterId))?.body).toBe('# Behind\n\nFIRST');
    await two.setBody(bookId, chapterId, '# Behind\n\nFIRST SECOND');
    await two.pass();
    await two.pass();
    expect(serviceBodies(account, bookId)[chapterId]).toBe('# Behind\n\nFIRST SECOND');
    let newest = '# Behind\n\nFIRST SECOND';
    if (foreign) {
      const other = await webDevice(account);
      await other.pass();
      newest = '# Behind\n\nOTHER';
      await other.setBody(bookId, chapterId, newest);
      await other.pass();
    }

    await one.pass();
    expect(serviceBodies(account, bookId)[chapterId]).toBe(newest);
    const item = await one.item(bookId, chapterId);
    expect(item?.body).toBe(newest);
    expect(pending(await one.book(bookId))).toEqual([]);
    const versions = item?.versions.filter((version) => version.label === 'sync');
    const notices = await one.page.evaluate(() => (window as unknown as Fixture).qb.replacedChapters());
    if (foreign) {
      expect(versions?.map((version) => version.body)).toEqual(['# Behind\n\nFIRST']);
      expect(notices).toEqual([{ owner: account, bookId, itemId: chapterId }]);
    } else {
      expect(versions).toEqual([]);
      expect(notices).toEqual([]);
    }
    expect(one.errors).toEqual([]);
    expect(two.errors).toEqual([]);
  });
});

describe('signing in and out of the web edition', () => {
  /** A page signed in by the service's cookie whose library has not been switched yet. */
  async function cookiePage(accountId: string) {
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    await context.addCookies([service.sessionCookie(accountId)]);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(service.url + '/');
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    return { context, page, errors };
  }
  const owner = (page: Device['page']) =>
    page.evaluate(() => (window as unknown as Fixture).qb.store.getState().owner);
  const meAsked = () => service.requests().filter((r) => r.path === '/api/me').length;
  /**
   * The times the page asked who is signed in; the /me that each pass of the web edition asks
   * right before its book list is no such question (one still out, the log's last, counts neither).
   */
  const questionsAsked = () => {
    const asked = service
      .requests()
      .map((r) => r.path)
      .filter((path) => path === '/api/me' || path === '/api/books');
    return asked.filter(
      (path, at) => path === '/api/me' && at + 1 < asked.length && asked[at + 1] !== '/api/books',
    ).length;
  };

  it('changes nothing when the sign-out gets no reply, so the next start is still signed in', async () => {
    const account = newAccount();
    const device = await webDevice(account);
    const { bookId } = await device.addBook(['# Mine\n\nwords']);
    await device.page.context().setOffline(true);
    const outcome = await device.page.evaluate(() =>
      (window as unknown as Fixture).qb.signOut().then(
        () => 'signed out',
        (error: Error) => error.name,
      ),
    );
    expect(outcome).toBe('SignOutUnreached');
    expect(await owner(device.page)).toBe(account);
    expect(await device.book(bookId)).toBeDefined();

    await device.page.context().setOffline(false);
    await device.page.reload();
    await device.page.waitForSelector('body[data-ready]', { state: 'attached' });
    const me = await device.page.evaluate(() => (window as unknown as Fixture).qb.apiFetch('/me'));
    expect(me.data.user).toMatchObject({ id: account });

    // Reached, the sign-out ends the session for good.
    await device.page.evaluate(
      (id) => (window as unknown as Fixture).qb.switchOwner({ id, name: id }),
      account,
    );
    await device.page.evaluate(() => (window as unknown as Fixture).qb.signOut());
    expect(await owner(device.page)).toBeNull();
    const after = await device.page.evaluate(() => (window as unknown as Fixture).qb.apiFetch('/me'));
    expect(after.status).toBe(401);
  });

  it.each([
    ['answers 503', (path: string) => service.fail({ path, status: 503 })],
    ['breaks off its reply', (path: string) => service.stall({ path, phase: 'after' }).drop()],
  ])(
    'asks who is signed in again on focus after a start whose question %s, and then no more',
    async (_name, breakIt) => {
      const account = newAccount();
      const { page, errors } = await cookiePage(account);
      service.clearLog();
      breakIt('/api/me');
      await page.evaluate(() => (window as unknown as Fixture).qb.start());
      await expect.poll(meAsked, { timeout: 20_000 }).toBe(1);
      expect(await owner(page)).toBeNull();

      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      await expect.poll(() => owner(page), { timeout: 20_000 }).toBe(account);
      // The answered question stays the log's last until the pass that the sign-in starts asks its
      // own /me, which a busy machine may log a moment after the owner changed.
      await expect.poll(questionsAsked, { timeout: 20_000 }).toBe(2);
      await page.evaluate(() => {
        window.dispatchEvent(new Event('focus'));
        window.dispatchEvent(new Event('online'));
      });
      // The focus starts a pass instead; once it has asked for the book list, who is signed in was
      // not asked again: every later /me is the one a pass asks right before its book list.
      await expect
        .poll(() => service.requests().filter((r) => r.path === '/api/books').length, { timeout: 20_000 })
        .toBeGreaterThan(1);
      expect(questionsAsked()).toBe(2);
      expect(errors).toEqual([]);
    },
  );
});

describe('two pages of one browser, one of them signed in as another writer', () => {
  type QbPage = Device['page'];
  const owner = (page: QbPage) =>
    page.evaluate(() => (window as unknown as Fixture).qb.store.getState().owner);
  const bookIds = (page: QbPage) =>
    page.evaluate(() => (window as unknown as Fixture).qb.store.getState().books.map((b) => b.id));
  const storedBookIds = async (page: QbPage, accountId: string) =>
    (await storedUnder<Book>(page, 'quillborne:library:v2/' + accountId + '/book/')).map((b) => b.id);
  const signOut = (page: QbPage) => page.evaluate(() => (window as unknown as Fixture).qb.signOut());
  /** Signs the browser in through the service's own sign-in request, then asks who is signed in. */
  const signInAs = async (page: QbPage, accountId: string) => {
    const status = await page.evaluate(async (code) => {
      const { qb } = window as unknown as Fixture;
      const reply = await qb.apiFetch('/auth/recover', { body: { code } });
      await qb.loadMe();
      return reply.status;
    }, service.recoveryCode(accountId));
    expect(status).toBe(200);
  };
  const passUntil = async (page: QbPage, holds: () => Promise<unknown>, expected: unknown) => {
    await expect
      .poll(
        async () => {
          await page.evaluate(() => (window as unknown as Fixture).qb.runPass());
          return holds();
        },
        { timeout: 20_000 },
      )
      .toEqual(expected);
  };

  it('keeps each writer’s books on their own service and in their own library, and sends the first writer’s text once she is back', async () => {
    const ann = newAccount();
    const bo = newAccount();
    const { token: boToken } = service.addAccount({ id: bo });
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    await context.addCookies([service.sessionCookie(ann)]);
    const [one, two] = [await context.newPage(), await context.newPage()];
    const errors = [...collectPageErrors(one), ...collectPageErrors(two)];
    for (const page of [one, two]) {
      await page.goto(service.url + '/');
      await page.waitForSelector('body[data-ready]', { state: 'attached' });
      await page.evaluate(() => (window as unknown as Fixture).qb.start());
    }
    await expect.poll(async () => [await owner(one), await owner(two)]).toEqual([ann, ann]);

    const { bookId: annsBook, chapterIds } = await new Device(one, []).addBook(['# Ann\n\nfirst words']);
    await passUntil(one, async () => service.bookIds(ann).includes(annsBook), true);
    await passUntil(two, async () => (await bookIds(two)).includes(annsBook), true);
    const bosBook = crypto.randomUUID();
    const seeded = await fetch(service.url + '/api/books/' + bosBook + '/sync', {
      method: 'POST',
      headers: { authorization: 'Bearer ' + boToken, 'content-type': 'application/json' },
      body: JSON.stringify({
        cursor: 0,
        meta: { title: 'Bo', author: '' },
        order: ['bo-1'],
        items: [{ id: 'bo-1', kind: 'chapter', title: '', body: '# Bo', baseSeq: 0 }],
      }),
    });
    expect(seeded.status).toBe(200);
    // Both pages have written what they hold, as they do within 600 ms of any change.
    for (const page of [one, two]) {
      await expect
        .poll(() => page.evaluate(() => (window as unknown as Fixture).qb.store.getState().saving))
        .toBe(false);
    }

    // Page two types in Ann's book and starts one of its own; page one signs out and in as Bo.
    const moreWords = '# Ann\n\nfirst words, and more from page two';
    await new Device(two, []).setBody(annsBook, chapterIds[0], moreWords);
    const { bookId: newBook } = await new Device(two, []).addBook(['# New\n\nstarted on page two']);
    await two.evaluate((book) => (window as unknown as Fixture).qb.store.getState().openBook(book), annsBook);
    await signOut(one);
    await signInAs(one, bo);

    // Page two follows the browser to Bo and says where Ann's book stays.
    await passUntil(two, () => owner(two), bo);
    await passUntil(two, () => bookIds(two), [bosBook]);
    expect(
      await two.evaluate(() => (window as unknown as Fixture).qb.accountBooksLeft().map((b) => b.id)),
    ).toEqual([annsBook]);
    expect(service.bookIds(bo)).toEqual([bosBook]);
    expect(serviceBodies(ann, annsBook)).toEqual({ [chapterIds[0]]: '# Ann\n\nfirst words' });
    await expect.poll(() => storedBookIds(two, bo)).toEqual([bosBook]);
    expect(await storedBookIds(two, ann)).toEqual(expect.arrayContaining([annsBook, newBook]));
    expect(await storedBookIds(two, ann)).not.toContain(bosBook);

    // Ann signs in again in page two: her library and page two's words come back and reach her
    // service; page one follows her back.
    await signOut(two);
    await signInAs(two, ann);
    expect(await owner(two)).toBe(ann);
    await passUntil(two, async () => serviceBodies(ann, annsBook)[chapterIds[0]], moreWords);
    expect(service.bookIds(ann)).toEqual(expect.arrayContaining([annsBook, newBook]));
    expect(service.bookIds(ann)).not.toContain(bosBook);
    expect(service.bookIds(bo)).toEqual([bosBook]);
    await passUntil(one, () => owner(one), ann);
    for (const page of [one, two]) expect(await bookIds(page)).not.toContain(bosBook);
    expect(await storedBookIds(one, bo)).toEqual([bosBook]);
    expect(errors).toEqual([]);
  });
});

describe('the two modes on the wire', () => {
  it('sends the web edition’s requests to its own origin with the cookie and no token', async () => {
    const account = newAccount();
    const device = await webDevice(account);
    service.clearLog();
    const me = await device.page.evaluate(() => (window as unknown as Fixture).qb.apiFetch('/me'));
    expect(me).toEqual({
      status: 200,
      data: { user: { id: account, name: expect.any(String) }, google: false },
    });
    const [request] = service.requests();
    expect(request.headers.cookie).toMatch(/qb_session=/);
    expect(request.headers.authorization).toBeUndefined();
  });

  it('sends the desktop’s requests to the service origin with the shell’s token and no cookie', async () => {
    const account = newAccount();
    const { token } = service.addAccount({ id: account });
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    // A session cookie for the service's host is in the jar; the desktop page must not send it.
    await context.addCookies([service.sessionCookie(account)]);
    await context.addInitScript((answer) => {
      (window as unknown as Record<string, unknown>).__QUILLBORNE__ = {
        core: { invoke: async (command: string) => (command === 'account_token' ? answer : null) },
      };
    }, token);
    const page = await context.newPage();
    await page.goto(otherOrigin.origin + '/');
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    service.clearLog();

    const me = await page.evaluate(() => (window as unknown as Fixture).qb.apiFetch('/me'));
    expect(me.status).toBe(200);
    const [request] = service.requests();
    expect(request.headers.authorization).toBe('Bearer ' + token);
    expect(request.headers.cookie).toBeUndefined();
    expect(request.headers.origin).toBe(otherOrigin.origin);
  });

  it('sends nothing from a desktop without a token', async () => {
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    await context.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__QUILLBORNE__ = { core: { invoke: async () => null } };
    });
    const page = await context.newPage();
    await page.goto(otherOrigin.origin + '/');
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    service.clearLog();
    const result = await page.evaluate(() => (window as unknown as Fixture).qb.apiFetch('/books'));
    expect(result).toEqual({ status: 401, data: {} });
    expect(service.requests()).toEqual([]);
  });
});

describe('a manuscript on the wire', () => {
  /** A chapter big enough that its upload's progress is watched. */
  const MANUSCRIPT = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(3_000);

  /** A device of the desktop shell: the page at another origin, with a shell stub's token. */
  async function desktopDevice(accountId: string): Promise<Device> {
    const { token } = service.addAccount({ id: accountId });
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    await context.addInitScript((answer) => {
      (window as unknown as Record<string, unknown>).__QUILLBORNE__ = {
        core: { invoke: async (command: string) => (command === 'account_token' ? answer : null) },
      };
    }, token);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(otherOrigin.origin + '/');
    await page.waitForSelector('body[data-ready]', { state: 'attached' });
    await page.evaluate((id) => (window as unknown as Fixture).qb.switchOwner({ id, name: id }), accountId);
    return new Device(page, errors);
  }

  it.each<[string, (accountId: string) => Promise<Device>]>([
    ['the web edition, with its cookie', webDevice],
    ['the desktop, past the preflight, with its token', desktopDevice],
  ])('goes up by XMLHttpRequest from %s and arrives whole', async (_name, open) => {
    const account = newAccount();
    const device = await open(account);
    const { bookId, chapterIds } = await device.addBook([MANUSCRIPT]);
    await device.pass();
    expect(serviceBodies(account, bookId)[chapterIds[0]]).toBe(MANUSCRIPT);
    const initiators = await device.page.evaluate(
      (id) =>
        performance
          .getEntriesByType('resource')
          .filter((entry) => entry.name.endsWith(`/api/books/${id}/sync`))
          .map((entry) => (entry as PerformanceResourceTiming).initiatorType),
      bookId,
    );
    expect(initiators).toEqual(['xmlhttprequest']);
    expect(device.errors).toEqual([]);
  });
});

describe('the web edition served by the service', () => {
  /** The built app at the service's origin, signed in to the account by the service's cookie. */
  async function openApp(app: AccountService, accountId: string, query = '') {
    const context = await newIsolatedContext(browser);
    contexts.push(context);
    await context.addCookies([app.sessionCookie(accountId)]);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(app.url + '/' + query);
    await page.waitForSelector('.workspace-library');
    return { page, errors };
  }

  it('tells the writer where the guest book went when the service, down at start, signs the account in', async () => {
    const withApp = await startAccountService({ accounts: [{ id: 'later', name: 'Later' }] });
    try {
      withApp.fail({ status: 500, count: 1, method: 'GET', path: '/api/me' });
      const { page, errors } = await openApp(withApp, 'later', '?lang=en');
      await expect
        .poll(() =>
          withApp
            .requests()
            .filter((r) => r.path === '/api/me')
            .map((r) => r.status),
        )
        .toEqual([500]);

      // The guest library is on screen: the writer starts a book and types.
      await newBookFromTemplate(page, 'Blank book');
      await page.click('.cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Written while the account was out of reach.');
      await expect.poll(() => page.textContent('.status')).toMatch(/Saved$/);
      const title = (await page.textContent('.titlebar .title-book'))?.trim();

      // Focus asks again; the account's library replaces the guest one, and the writer is told.
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      const notice = page.getByRole('status').filter({ hasText: 'guest library' });
      await notice.waitFor();
      expect(await notice.textContent()).toContain(
        syncNoticeTexts.en.guestBookKept.replace('{book}', title ?? ''),
      );
      const texts = await storedUnder<string>(page, 'quillborne:library:v2/guest/text/');
      expect(texts.some((text) => text.includes('Written while the account was out of reach.'))).toBe(true);
      expect(withApp.bookIds('later')).toEqual([]);
      expect(errors).toEqual([]);
    } finally {
      await withApp.stop();
    }
  });

  it('tells the writer where the open book went when the service ends the sign-in while they type', async () => {
    const withApp = await startAccountService({ accounts: [{ id: 'ended', name: 'Ended' }] });
    try {
      const { page, errors } = await openApp(withApp, 'ended', '?lang=en');
      await expect.poll(() => withApp.requests().some((r) => r.path === '/api/books')).toBe(true);
      await newBookFromTemplate(page, 'Blank book');
      await page.click('.cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' Typed as the sign-in ended.');
      await expect.poll(() => page.textContent('.status')).toMatch(/Saved$/);
      const title = (await page.textContent('.titlebar .title-book'))?.trim() ?? '';

      // The session ends on the service: the next pass is refused, and the guest library comes.
      withApp.fail({ status: 401, count: 1, method: 'GET', path: '/api/me' });
      await page.evaluate(() => window.dispatchEvent(new Event('focus')));
      const notice = page.getByRole('status').filter({ hasText: title });
      await notice.waitFor();
      expect(await notice.textContent()).toContain(
        syncNoticeTexts.en.accountBookLeft.replace('{book}', title),
      );
      const texts = await storedUnder<string>(page, 'quillborne:library:v2/ended/text/');
      expect(texts.some((text) => text.includes('Typed as the sign-in ended.'))).toBe(true);
      expect(errors).toEqual([]);
    } finally {
      await withApp.stop();
    }
  });

  it('boots the built front end at the service’s origin, signed in by its cookie', async () => {
    const withApp = await startAccountService({ accounts: [{ id: 'reader', name: 'Reader' }] });
    try {
      const { page, errors } = await openApp(withApp, 'reader');
      const me = await page.evaluate(() => fetch('/api/me').then((reply) => reply.json()));
      expect(me).toEqual({ user: { id: 'reader', name: 'Reader' }, google: false });
      expect(errors).toEqual([]);
    } finally {
      await withApp.stop();
    }
  });
});
