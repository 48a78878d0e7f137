// Two devices on one Google account, each a browser context with its own storage, syncing through
// the stand-in Drive with the real Drive sync in headless Chromium: without an account (two-way,
// with conflict copies) and signed in to one account of the stand-in account service (mirror, the
// account service carrying the text between the devices). Tokens come from the stand-in's browser
// token client, as the web edition's come from Google's.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startAccountService, type AccountService } from '../../tests/standins/account-service.mjs';
import {
  startDriveService,
  type DriveService,
  type StandInFile,
} from '../../tests/standins/drive-service.mjs';
import type { BookItem } from '../store';
import { buildDriveFixture } from './fixtures/drive/build';
import type { DriveFixture } from './fixtures/drive/main';
import { launchChromium } from './harness';
import { openDevicePage, StoreDevice } from './syncDevice';

type Fixture = {
  qb: DriveFixture;
  /** The scheduler's statuses as they came, with the page's clock at each. */
  seen: { status: string; at: number }[];
};

let fixtureDir: string;
let service: AccountService;
let drive: DriveService;
let browser: Browser;
let contexts: BrowserContext[] = [];
let runs = 0;
let google = '';

beforeAll(async () => {
  fixtureDir = await mkdtemp(join(tmpdir(), 'qb-drive-e2e-'));
  service = await startAccountService({ staticDir: fixtureDir });
  drive = await startDriveService();
  await buildDriveFixture(service.url, drive.baseUrl, fixtureDir);
  browser = await launchChromium();
});

afterEach(async () => {
  for (const context of contexts) await context.close();
  contexts = [];
});

afterAll(async () => {
  await browser?.close();
  await drive?.stop();
  await service?.stop();
  if (fixtureDir) await rm(fixtureDir, { recursive: true, force: true });
});

class Device extends StoreDevice {
  /** Connects to Drive as the writer would; the first pass runs to its end. */
  connect(): Promise<string> {
    return this.page.evaluate(async () => {
      const qb = (window as unknown as Fixture).qb;
      await qb.drive.connectDrive();
      await qb.idle();
      return qb.drive.driveStatusStore.getState().status;
    });
  }

  pass(): Promise<string> {
    return this.page.evaluate(() => (window as unknown as Fixture).qb.drivePass());
  }

  accountPass(): Promise<void> {
    return this.page.evaluate(() => (window as unknown as Fixture).qb.accountPass());
  }

  /** Runs store actions on the open book, as the writer's screens would. */
  edit(bookId: string, action: string, ...args: unknown[]): Promise<void> {
    return this.page.evaluate(
      async ([book, name, rest]) => {
        const store = (window as unknown as Fixture).qb.store;
        store.getState().openBook(book as string);
        if (name === 'cover') {
          const canvas = document.createElement('canvas');
          canvas.width = 4;
          canvas.height = 6;
          const context = canvas.getContext('2d')!;
          context.fillStyle = rest[0] as string;
          context.fillRect(0, 0, 4, 6);
          const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), 'image/png'));
          await store.getState().setCover(book as string, blob);
          return;
        }
        const actions = store.getState() as unknown as Record<string, (...values: unknown[]) => unknown>;
        await actions[name as string](...(rest as unknown[]));
      },
      [bookId, action, args] as const,
    );
  }

  /** Starts the Drive scheduler as the app's boot does, noting every status it goes through. */
  startScheduler(): Promise<void> {
    return this.page.evaluate(() => {
      const page = window as unknown as Fixture;
      page.seen = [];
      page.qb.drive.driveStatusStore.subscribe((state, before) => {
        if (state.status !== before.status) page.seen.push({ status: state.status, at: Date.now() });
      });
      return page.qb.drive.startDriveSync();
    });
  }

  /** The chapters the Drive sync moved to the trash and tells the writer of. */
  trashNotices(): Promise<unknown[]> {
    return this.page.evaluate(
      () => (window as unknown as Fixture).qb.drive.useDriveTrashedChapters.getState().chapters,
    );
  }

  seen(): Promise<Fixture['seen']> {
    return this.page.evaluate(() => (window as unknown as Fixture).seen);
  }

  /** Fake time: runs the page's timers for `ms`, a second at a time, letting each pass end. */
  async idleFor(ms: number): Promise<void> {
    for (let run = 0; run < ms; run += 1000) {
      await this.page.clock.runFor(1000);
      await this.page.evaluate(() => (window as unknown as Fixture).qb.idle());
    }
  }

  async bodies(bookId: string): Promise<string[]> {
    return ((await this.book(bookId))?.items ?? [])
      .filter((it) => it.kind === 'chapter')
      .map((it) => it.body);
  }
}

async function device(accountId?: string, beforeLoad?: (page: Page) => Promise<void>): Promise<Device> {
  const account = accountId ? { id: accountId, cookie: service.sessionCookie(accountId) } : undefined;
  const { page, errors } = await openDevicePage(browser, contexts, service.url, account, beforeLoad);
  return new Device(page, errors);
}

/** Two devices connected to a Google account of their own; with an account id, signed in to it. */
async function twoDevices(
  accountId?: string,
  beforeLoad?: (page: Page) => Promise<void>,
): Promise<[Device, Device]> {
  runs += 1;
  google = `writer${runs}@example.com`;
  drive.setBrowserAccount(google);
  if (accountId) service.addAccount({ id: accountId, name: accountId });
  const pair: [Device, Device] = [await device(accountId, beforeLoad), await device(accountId, beforeLoad)];
  for (const one of pair) expect(await one.connect()).toBe('idle');
  return pair;
}

const uploads = () => drive.requests.filter((request) => request.path.startsWith('/upload/')).length;
const live = () => drive.files(google).filter((file) => !file.trashed);
const text = (file: StandInFile | undefined) => file?.content.toString('utf8');
const chapterText = (id: string) => text(live().find((file) => file.appProperties?.qbId === id));

describe('two-way (no account)', () => {
  it('merges edits of different chapters and keeps both texts of one chapter edited on both sides', async () => {
    const [one, two] = await twoDevices();
    const { bookId, chapterIds } = await one.addBook(['# One\n\nbase', '# Two\n\nbase', '# Three\n\nbase']);
    await one.pass();
    await two.pass();
    expect(await two.bodies(bookId)).toEqual(['# One\n\nbase', '# Two\n\nbase', '# Three\n\nbase']);

    await one.edit(bookId, 'setBody', chapterIds[0], '# One\n\nedited on one');
    await two.edit(bookId, 'setBody', chapterIds[1], '# Two\n\nedited on two');
    await one.edit(bookId, 'setBody', chapterIds[2], '# Three\n\nthe words of one');
    await two.edit(bookId, 'setBody', chapterIds[2], '# Three\n\nthe words of two');
    await one.pass();
    // Two takes one's text and keeps its own in a conflict copy, which its next pass sends up.
    await two.pass();
    await two.pass();
    await one.pass();

    const expected = [
      '# One\n\nedited on one',
      '# Two\n\nedited on two',
      '# Three\n\nthe words of one',
      '# Three\n\nthe words of two',
    ];
    for (const side of [one, two]) {
      expect(await side.bodies(bookId)).toEqual(expected);
      const copy = (await side.book(bookId))!.items[3];
      expect(copy.title).toBe('__conflict__');
    }
    expect(chapterText(chapterIds[0])).toBe('# One\n\nedited on one');
    expect(one.errors).toEqual([]);
    expect(two.errors).toEqual([]);
  });

  it('loses no text when a chapter is deleted on one side and edited on the other', async () => {
    const [one, two] = await twoDevices();
    const { bookId, chapterIds } = await one.addBook(['# Keep\n\nstays', '# Doomed\n\nold text']);
    await one.pass();
    await two.pass();

    await two.edit(bookId, 'setBody', chapterIds[1], '# Doomed\n\nnew words on two');
    await one.edit(bookId, 'trashItem', chapterIds[1]);
    await one.edit(bookId, 'purgeItem', chapterIds[1]);
    await one.pass();
    await two.pass();
    await one.pass();
    for (const side of [one, two]) {
      expect(await side.bodies(bookId)).toEqual(['# Keep\n\nstays', '# Doomed\n\nnew words on two']);
    }
  });

  it('brings a rename, a reorder, a new part and a cover change to the other device', async () => {
    const [one, two] = await twoDevices();
    const { bookId, chapterIds } = await one.addBook(['# A\n\na', '# B\n\nb']);
    await one.pass();
    await two.pass();

    await one.edit(bookId, 'updateBook', bookId, { title: 'Renamed on one', author: 'Someone' });
    await one.edit(bookId, 'moveItem', chapterIds[1], chapterIds[0]);
    await one.edit(bookId, 'setActive', chapterIds[1]);
    await one.edit(bookId, 'addItem', 'part');
    await one.edit(bookId, 'cover', '#c03');
    await one.pass();
    await two.pass();

    const mine = (await one.book(bookId))!;
    const theirs = (await two.book(bookId))!;
    expect(theirs).toMatchObject({ title: 'Renamed on one', author: 'Someone' });
    expect(theirs.items.map((it: BookItem) => [it.id, it.kind, it.title])).toEqual(
      mine.items.map((it: BookItem) => [it.id, it.kind, it.kind === 'part' ? it.title : '']),
    );
    expect(theirs.cover).toMatchObject({ name: mine.cover!.name, drive: mine.cover!.drive });
    const folder = live().find(
      (file) => file.appProperties?.qbBook === bookId && !file.appProperties?.qbKind,
    );
    expect(folder?.name).toBe('Renamed on one');
  });

  it('settles after one pass each: the next passes upload nothing', async () => {
    const [one, two] = await twoDevices();
    await one.addBook(['# One\n\ntext', '# Two\n\ntext']);
    await one.pass();
    await two.pass();
    await one.pass();
    const before = uploads();
    for (const side of [two, one, two]) await side.pass();
    expect(uploads()).toBe(before);
  });

  it('takes one new token when Drive refuses one mid-pass, and completes', async () => {
    const [one] = await twoDevices();
    const { bookId } = await one.addBook(['# One\n\ntext']);
    const tokensBefore = drive.requests.filter((request) => request.path === '/standin/gsi/token').length;
    drive.failNext({ status: 401, path: '/upload/' });
    expect(await one.pass()).toBe('idle');
    const tokens = drive.requests.filter((request) => request.path === '/standin/gsi/token').length;
    expect(tokens - tokensBefore).toBe(1);
    const book = (await one.book(bookId))!;
    expect(chapterText(book.items[0].id)).toBe('# One\n\ntext');
  });

  it('shows an error after a 5xx, and the next pass completes', async () => {
    const [one] = await twoDevices();
    const { bookId } = await one.addBook(['# One\n\ntext']);
    drive.failNext({ status: 503, path: '/upload/' });
    expect(await one.pass()).toBe('error');
    expect(await one.pass()).toBe('idle');
    const book = (await one.book(bookId))!;
    expect(chapterText(book.items[0].id)).toBe('# One\n\ntext');
  });
});

describe('two-way, with nothing left to the writer', () => {
  it('keeps a chapter whose file another tool deleted and re-created: in the item trash on both devices, its text back in Drive', async () => {
    const [one, two] = await twoDevices();
    const { bookId, chapterIds } = await one.addBook(['# Keep\n\nstays', '# Lost\n\nthe newest words']);
    await one.pass();
    await two.pass();
    const file = live().find((entry) => entry.appProperties?.qbId === chapterIds[1])!;
    drive.deleteFile(google, file.id);
    // The other tool's file has the same name and text, but none of the program's properties.
    drive.putFile(google, {
      name: file.name,
      parents: file.parents,
      mimeType: 'text/markdown',
      content: text(file),
    });
    for (const side of [one, two, one, two]) expect(await side.pass()).toBe('idle');

    for (const side of [one, two]) {
      const lost = (await side.book(bookId))!.items.find((entry) => entry.id === chapterIds[1]);
      expect(lost).toMatchObject({ body: '# Lost\n\nthe newest words', trashed: expect.any(Number) });
      // Each device found the file gone before the text went back up, and tells its writer.
      expect(await side.trashNotices()).toEqual([{ owner: null, bookId, itemId: chapterIds[1] }]);
    }
    expect(chapterText(chapterIds[1])).toBe('# Lost\n\nthe newest words');
    expect(live().filter((entry) => entry.appProperties?.qbId === chapterIds[1])).toHaveLength(1);
  });

  it('a one-off 429 with Retry-After 5: the change reaches Drive within a minute, the writer doing nothing', async () => {
    const [one] = await twoDevices();
    const { bookId, chapterIds } = await one.addBook(['# One\n\nfirst words']);
    await one.pass();
    await one.startScheduler();
    drive.failNext({ status: 429, path: '/upload/', retryAfter: 5 });
    await one.edit(bookId, 'setBody', chapterIds[0], '# One\n\nwritten, then left alone');
    await expect
      .poll(() => chapterText(chapterIds[0]), { timeout: 60_000, interval: 250 })
      .toBe('# One\n\nwritten, then left alone');
    const seen = await one.seen();
    const failed = seen.findIndex((entry) => entry.status === 'error');
    expect(failed).toBeGreaterThanOrEqual(0);
    const retried = seen.slice(failed).find((entry) => entry.status === 'syncing')!;
    expect(retried.at - seen[failed].at).toBeGreaterThanOrEqual(5000);
    expect(one.errors).toEqual([]);
  }, 120_000);

  it('ten idle minutes after a chapter was deleted for good: one pass per device per minute, files renamed once', async () => {
    const start = new Date('2026-03-01T10:00:00Z');
    const devices = await twoDevices(undefined, (page) => page.clock.install({ time: start }));
    const [one, two] = devices;
    const { bookId, chapterIds } = await one.addBook(['# One\n\ntext', '# Two\n\ntext', '# Three\n\ntext']);
    for (const side of [one, two, one]) await side.pass();
    // One deletes the first chapter for good and renames the files after it; two has not seen it yet.
    await one.edit(bookId, 'purgeItem', chapterIds[0]);
    await one.pass();
    const renames = () =>
      drive.requests.filter((request) => request.method === 'PATCH' && request.path.startsWith('/drive/'))
        .length;
    const renamed = renames();
    for (const side of devices) {
      await side.page.clock.pauseAt(new Date(start.getTime() + 3_600_000));
      await side.startScheduler();
    }
    const quiet = uploads();
    // The first tick comes a minute after the start, and its pass 300 ms after that.
    for (const side of devices) await side.idleFor(601_000);

    expect(renames()).toBe(renamed);
    // Two's first pass takes the deletion and one's document as they are: nothing goes up.
    expect(uploads()).toBe(quiet);
    expect(await two.bodies(bookId)).toEqual(['# Two\n\ntext', '# Three\n\ntext']);
    for (const side of devices) {
      const passes = (await side.seen())
        .filter((entry) => entry.status === 'syncing')
        .map((entry) => entry.at);
      expect(passes).toHaveLength(10);
      expect(passes.slice(1).map((at, index) => at - passes[index])).toEqual(Array(9).fill(60_000));
      expect(side.errors).toEqual([]);
    }
  }, 300_000);
});

describe('a manuscript on the wire', () => {
  it('goes up to Drive by XMLHttpRequest, past the preflight, and arrives whole', async () => {
    const manuscript = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(3_000);
    const [one] = await twoDevices();
    const { chapterIds } = await one.addBook([manuscript]);
    await one.pass();
    expect(chapterText(chapterIds[0])).toBe(manuscript);
    const initiators = await one.page.evaluate(() =>
      performance
        .getEntriesByType('resource')
        .filter((entry) => entry.name.includes('/upload/drive/v3/files'))
        .map((entry) => (entry as PerformanceResourceTiming).initiatorType),
    );
    // The manuscript by XMLHttpRequest; the small metadata document by fetch.
    expect(initiators.filter((type) => type === 'xmlhttprequest')).toHaveLength(1);
    expect(one.errors).toEqual([]);
  });
});

describe('mirror (signed in to one account)', () => {
  it('settles after one pass each, and Drive holds the edits of both devices', async () => {
    const [one, two] = await twoDevices(`acct-${runs + 1}`);
    const { bookId, chapterIds } = await one.addBook(['# One\n\nsame', '# Two\n\nsame']);
    await one.accountPass();
    await two.accountPass();
    await one.pass();
    await two.pass();
    const settled = uploads();
    for (const side of [one, two, one]) await side.pass();
    expect(uploads()).toBe(settled);
    const root = live().find((file) => file.appProperties?.qbRoot);
    expect(root?.appProperties?.qbRoot).toMatch(/^acct:/);

    await one.edit(bookId, 'setBody', chapterIds[0], '# One\n\nedited on one');
    await two.edit(bookId, 'setBody', chapterIds[1], '# Two\n\nedited on two');
    for (const side of [one, two, one]) await side.accountPass();
    for (const side of [one, two, one, two]) await side.pass();
    expect(chapterText(chapterIds[0])).toBe('# One\n\nedited on one');
    expect(chapterText(chapterIds[1])).toBe('# Two\n\nedited on two');
    const quiet = uploads();
    for (const side of [one, two]) await side.pass();
    expect(uploads()).toBe(quiet);
  });

  it('takes nothing from Drive but covers: a file changed in Drive is overwritten', async () => {
    const [one, two] = await twoDevices(`acct-${runs + 1}`);
    const { bookId, chapterIds } = await one.addBook(['# One\n\nmine']);
    await one.accountPass();
    await two.accountPass();
    await one.pass();
    await two.pass();
    const file = live().find((entry) => entry.appProperties?.qbId === chapterIds[0])!;
    drive.changeFile(google, file.id, { content: '# One\n\nchanged in Drive' });
    await one.edit(bookId, 'cover', '#06c');
    await one.pass();
    await two.pass();
    expect(chapterText(chapterIds[0])).toBe('# One\n\nmine');
    expect(await two.bodies(bookId)).toEqual(['# One\n\nmine']);
    const mine = (await one.book(bookId))!;
    expect((await two.book(bookId))!.cover).toMatchObject({ drive: mine.cover!.drive });
  });
});
