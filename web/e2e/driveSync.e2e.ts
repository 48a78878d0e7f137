// Two devices on one Google account, each a browser context with its own storage, syncing through
// the stand-in Drive with the real Drive sync in headless Chromium: without an account (two-way,
// with conflict copies) and signed in to one account of the stand-in account service (mirror, the
// account service carrying the text between the devices). Tokens come from the stand-in's browser
// token client, as the web edition's come from Google's.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext } from 'playwright-core';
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

type Fixture = { qb: DriveFixture };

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

  async bodies(bookId: string): Promise<string[]> {
    return ((await this.book(bookId))?.items ?? [])
      .filter((it) => it.kind === 'chapter')
      .map((it) => it.body);
  }
}

async function device(accountId?: string): Promise<Device> {
  const account = accountId ? { id: accountId, cookie: service.sessionCookie(accountId) } : undefined;
  const { page, errors } = await openDevicePage(browser, contexts, service.url, account);
  return new Device(page, errors);
}

/** Two devices connected to a Google account of their own; with an account id, signed in to it. */
async function twoDevices(accountId?: string): Promise<[Device, Device]> {
  runs += 1;
  google = `writer${runs}@example.com`;
  drive.setBrowserAccount(google);
  if (accountId) service.addAccount({ id: accountId, name: accountId });
  const pair: [Device, Device] = [await device(accountId), await device(accountId)];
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
