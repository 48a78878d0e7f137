// The whole app with the Drive sync against the stand-in Drive: the app is built with the stand-in
// as its Google origins (the build settings), the writer connects from the Drive card of the account
// dialog, and the scheduler then carries typing to Drive by itself.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, BrowserContext } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startDriveService, type DriveService } from '../../tests/standins/drive-service.mjs';
import type { MetaDocItem } from '../sync/drive/engine';
import {
  collectPageErrors,
  launchChromium,
  newIsolatedContext,
  serveDist,
  type StaticServer,
  newBookFromTemplate,
} from './harness';

const WRITER = 'app-writer@example.com';
let outDir: string;
let drive: DriveService;
let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  drive = await startDriveService();
  outDir = await mkdtemp(join(tmpdir(), 'qb-drive-app-'));
  const settings = { VITE_GOOGLE_API_ORIGIN: drive.baseUrl, VITE_GOOGLE_ACCOUNTS_ORIGIN: drive.baseUrl };
  const saved = Object.fromEntries(Object.keys(settings).map((key) => [key, process.env[key]]));
  Object.assign(process.env, settings);
  try {
    await build({
      configFile: fileURLToPath(new URL('../vite.config.ts', import.meta.url)),
      logLevel: 'error',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    for (const [key, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[key];
      else process.env[key] = value;
    }
  }
  server = await serveDist(outDir);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await drive?.stop();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

/**
 * A page of the app on a fresh library: a book of the template with the words typed in its open
 * chapter, connected to Drive from the account dialog's card, with the first pass ended well. The
 * dialog stays open.
 */
async function connectedPage(
  context: BrowserContext,
  words: string,
  writer: string,
  template = 'Blank book',
) {
  drive.setBrowserAccount(writer);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await newBookFromTemplate(page, template);
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(words);

  await page.getByRole('button', { name: 'Account' }).click();
  const card = page.getByRole('dialog').locator('.card', { hasText: 'Google Drive' });
  await card.getByRole('button', { name: 'Connect Google Drive' }).click();
  await expect.poll(() => card.locator('.dot').textContent(), { timeout: 20_000 }).toBe('Synced');
  return { page, errors, card };
}

/** The first chapter file of a writer's Drive that is not in Drive's trash. */
const chapterFile = (writer = WRITER) =>
  drive.files(writer).find((file) => file.appProperties?.qbKind === 'chapter' && !file.trashed);
const chapterText = (writer = WRITER) => chapterFile(writer)?.content.toString('utf8');

test('connect from the Drive card, then typing reaches Drive by itself; disconnecting keeps the files', async () => {
  const context = await newIsolatedContext(browser);
  const { page, errors, card } = await connectedPage(context, ' The first words.', WRITER);
  expect(await card.textContent()).toContain(WRITER);
  expect(chapterText()).toContain('The first words.');

  await page.getByRole('button', { name: 'Close' }).click();
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' And more.');
  // Four seconds after the last change a pass starts on its own.
  await expect.poll(chapterText, { timeout: 20_000 }).toContain('The first words. And more.');

  await page.getByRole('button', { name: 'Account' }).click();
  await card.getByRole('button', { name: 'Disconnect' }).click();
  expect(await card.locator('.dot').textContent()).toBe('Not connected');
  expect(await page.evaluate(() => localStorage.getItem('quillborne:drive:guest'))).toBeNull();
  expect(chapterText()).toContain('And more.');
  expect(errors).toEqual([]);
  await context.close();
});

test('an upload that never answers: the card says the sync failed, and the text reaches Drive without a reload', async () => {
  const context = await newIsolatedContext(browser);
  // The page's clock runs as usual; the test jumps it over the request's time limit.
  await context.clock.install();
  const writer = 'stalled@example.com';
  const { page, errors, card } = await connectedPage(context, ' Before the stall.', writer);
  await page.evaluate(() => ((window as { sameDocument?: boolean }).sameDocument = true));
  await page.getByRole('button', { name: 'Close' }).click();

  const sent = drive.requests.length;
  drive.hangNext({ method: 'PATCH', path: '/upload/' });
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' Typed while Drive stalls.');
  await expect
    .poll(() => drive.requests.slice(sent).some((request) => request.path.startsWith('/upload/')), {
      timeout: 20_000,
    })
    .toBe(true);
  await page.getByRole('button', { name: 'Account' }).click();
  expect(await card.locator('.dot').textContent()).toBe('Syncing…');

  await page.clock.fastForward(30_000);
  await expect.poll(() => card.locator('.dot').textContent()).toBe('Sync failed');
  expect(chapterText(writer)).not.toContain('Typed while Drive stalls.');

  // The growing delay's first retry, after 5 s, runs by itself.
  await page.clock.fastForward(5_000);
  await expect
    .poll(() => chapterText(writer), { timeout: 20_000 })
    .toContain('Before the stall. Typed while Drive stalls.');
  await expect.poll(() => card.locator('.dot').textContent()).toBe('Synced');
  expect(await page.evaluate(() => (window as { sameDocument?: boolean }).sameDocument)).toBe(true);
  expect(errors).toEqual([]);
  await context.close();
});

test('a chapter whose file was trashed in Drive goes to the trash, and the writing view says which and why', async () => {
  const context = await newIsolatedContext(browser);
  const writer = 'trashed@example.com';
  // A book of several chapters: a folder left without any chapter file says nothing of what was
  // removed, and its chapters are uploaded again instead.
  const { page, errors } = await connectedPage(context, ' The only copy.', writer, 'Novel — three acts');
  await page.getByRole('button', { name: 'Close' }).click();
  const file = drive
    .files(writer)
    .find((entry) => !entry.trashed && entry.content.toString('utf8').includes('The only copy.'))!;
  const title = file.content
    .toString('utf8')
    .split('\n')[0]
    .replace(/^#+\s*/, '');
  drive.changeFile(writer, file.id, { trashed: true });

  // Focus asks for a pass 300 ms later.
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  const notice = page.getByRole('status').filter({ hasText: 'Google Drive' });
  await expect
    .poll(() => notice.locator('span').allTextContents(), { timeout: 20_000 })
    .toEqual([
      `“${title}” was moved to this book’s trash because its file in Google Drive was deleted or ` +
        'replaced outside Quillborne. The text is kept there; restore it to put it back in the book.',
    ]);

  const chapterId = file.appProperties?.qbId;
  const trashMark = () => {
    const meta = drive
      .files(writer)
      .find((entry) => entry.appProperties?.qbKind === 'meta' && !entry.trashed);
    const items = meta ? (JSON.parse(meta.content.toString('utf8')) as { items: MetaDocItem[] }).items : [];
    return items.find((entry) => entry.id === chapterId)?.trashed ?? 'none';
  };
  await expect.poll(trashMark, { timeout: 20_000 }).toEqual(expect.any(Number));

  // Back in the book here, so back in the book in Drive's metadata document for the other devices.
  await notice.getByRole('button', { name: 'Restore' }).click();
  expect(await notice.count()).toBe(0);
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await expect.poll(trashMark, { timeout: 20_000 }).toBe('none');
  expect(errors).toEqual([]);
  await context.close();
});
