// The whole app with the Drive sync against the stand-in Drive: the app is built with the stand-in
// as its Google origins (the build settings), the writer connects from the Drive card of the account
// dialog, and the scheduler then carries typing to Drive by itself.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startDriveService, type DriveService } from '../../tests/standins/drive-service.mjs';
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

test('connect from the Drive card, then typing reaches Drive by itself; disconnecting keeps the files', async () => {
  drive.setBrowserAccount(WRITER);
  const context = await newIsolatedContext(browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await newBookFromTemplate(page, 'Blank book');
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' The first words.');

  await page.getByRole('button', { name: 'Account' }).click();
  const card = page.getByRole('dialog').locator('.card', { hasText: 'Google Drive' });
  await card.getByRole('button', { name: 'Connect Google Drive' }).click();
  await expect.poll(() => card.locator('.dot').textContent(), { timeout: 20_000 }).toBe('Synced');
  expect(await card.textContent()).toContain(WRITER);
  const chapterText = () =>
    drive
      .files(WRITER)
      .find((file) => file.appProperties?.qbKind === 'chapter' && !file.trashed)
      ?.content.toString('utf8');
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
