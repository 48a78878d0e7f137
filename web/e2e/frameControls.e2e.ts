// The frame's controls from the writer's side: the toggles beside the editor
// leave the keyboard where it was, and buttons whose dialog does not exist yet
// say so instead of doing nothing.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';

const session = startDistSession();
let context: BrowserContext;
let page: Page;
let errors: string[];

beforeEach(async () => {
  context = await newIsolatedContext(session.browser);
  page = await context.newPage();
  errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
});

afterEach(async () => {
  expect(errors).toEqual([]);
  await context.close();
});

async function newBook() {
  await page.getByRole('button', { name: 'New book' }).click();
  await page
    .getByRole('dialog')
    .getByRole('button', { name: /^Blank book/ })
    .click();
  await page.waitForSelector('.cm-content');
}

const editorText = () => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);

describe('toggles beside the editor', () => {
  // The toolbar toggle is pressed twice: a Space after showing the toolbar once hid it again.
  test.each([
    ['the formatting toggle', 'Formatting', 2],
    ['the focus toggle', 'Focus mode', 1],
    ['the typewriter toggle', 'Typewriter mode', 1],
  ])('a press on %s leaves the keyboard in the editor', async (_, name, presses) => {
    await newBook();
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    if (name !== 'Formatting') await page.getByRole('button', { name: 'Formatting' }).click();
    for (let i = 0; i < presses; i++) {
      await page.getByRole('button', { name, exact: true }).click();
      await page.keyboard.type(` X${i}`);
    }
    await expect.poll(editorText).toMatch(presses === 2 ? / X0 X1$/ : / X0$/);
  });
});

describe('account buttons', () => {
  test('open the account dialog on both pages, with the sync status in the tooltip', async () => {
    const dialog = () =>
      page.evaluate(() => document.querySelector('[role="dialog"][aria-label="Account"]') !== null);
    const button = page.getByRole('button', { name: 'Account' });
    expect(await button.getAttribute('title')).toBe('Account · Sync off');
    await button.click();
    await expect.poll(dialog).toBe(true);
    await page.getByRole('button', { name: 'Close' }).click();
    await expect.poll(dialog).toBe(false);
    await newBook();
    await page.getByRole('button', { name: 'Account' }).click();
    await expect.poll(dialog).toBe(true);
  });
});
