import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';

const session = startDistSession();

test('the built page boots and renders into #root', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  expect(errors).toEqual([]);
  await context.close();
});

test('the loading mark is drawn before the entry script has run, and gives way to the page', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route(/\/assets\/index-[^/]*\.js$/, async (route) => {
    await held;
    await route.continue();
  });
  const mark = () =>
    page.evaluate(() => {
      const root = document.getElementById('root');
      return root ? getComputedStyle(root, '::before').content : 'no root';
    });
  await page.goto(session.server.origin + '/', { waitUntil: 'commit' });
  // The style sheet alone draws it: the entry script is still held back here.
  await expect.poll(mark, { timeout: 20_000 }).toBe('"…"');
  expect(await page.evaluate(() => document.getElementById('root')?.childElementCount)).toBe(0);
  release();
  await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  expect(await mark()).toBe('none');
  expect(errors).toEqual([]);
  await context.close();
});

test('the first screen waits for none of the later parts, which arrive after it once each and then work', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  const later = /\/assets\/(AccountDialog|DriveCard|SidePanel|publishPanel)-[^/]*\.js$/;
  const asked: string[] = [];
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route(later, async (route) => {
    asked.push(/\/assets\/([A-Za-z]+)-/.exec(route.request().url())?.[1] ?? '');
    await held;
    await route.continue();
  });
  await page.goto(session.server.origin + '/');
  // The library page is drawn while every later part is still held back.
  await page.waitForSelector('.workspace-library');
  // The frame fetches them once the first screen is up, the Drive card beside the account dialog.
  await expect
    .poll(() => [...asked].sort())
    .toEqual(['AccountDialog', 'DriveCard', 'SidePanel', 'publishPanel']);
  release();
  await page.getByRole('button', { name: 'Account' }).click();
  const card = page.getByRole('dialog').locator('.card', { hasText: 'Google Drive' });
  await expect.poll(() => card.locator('.dot').textContent()).toBe('Not connected');
  expect([...asked].sort()).toEqual(['AccountDialog', 'DriveCard', 'SidePanel', 'publishPanel']);
  expect(errors).toEqual([]);
  await context.close();
});
