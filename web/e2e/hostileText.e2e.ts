// Hostile chapter text in the real app: a pasted line that nests thousands of
// levels deep is kept and saved, the editor goes on highlighting the rest of
// the chapter, and after a restart the book opens again instead of a blank page.
import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';

const session = startDistSession();

/** Pastes `text` at the cursor as the clipboard would. */
async function paste(page: Page, text: string) {
  await page.$eval(
    '.cm-content',
    (content, pasted) => {
      const data = new DataTransfer();
      data.setData('text/plain', pasted);
      content.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
      );
    },
    text,
  );
}

/** Whether the word "bold" is drawn bold somewhere in the editor. */
const boldDrawn = (page: Page) =>
  page.$$eval('.cm-line *', (nodes) =>
    nodes.some((node) => node.textContent === 'bold' && getComputedStyle(node).fontWeight === '700'),
  );

test.each([
  ['10,000 "*", a letter, 10,000 "*"', '*'.repeat(10_000) + 'a' + '*'.repeat(10_000)],
  ['6,000 "*", a letter, 6,000 "*"', '*'.repeat(6_000) + 'a' + '*'.repeat(6_000)],
  ['10,000 "_", a letter, 10,000 "_"', '_'.repeat(10_000) + 'a' + '_'.repeat(10_000)],
  ['2,500 "- "', '- '.repeat(2_500) + 'x'],
  ['5,000 "> "', '> '.repeat(5_000) + 'x'],
])('a pasted line of %s is kept, the rest still highlights, and the book opens again', async (_, line) => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  const logged: string[] = [];
  page.on('console', (entry) => {
    // The page's web fonts are blocked here, as in the shell; anything else logged is a fault.
    if (entry.type() === 'error' && !entry.text().startsWith('Failed to load resource'))
      logged.push(entry.text());
  });
  await page.goto(session.server.origin + '/');
  await newBookFromTemplate(page, 'Blank book');

  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('**bold** before');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await paste(page, line);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await page.keyboard.type('**bold** after');
  await page.keyboard.press('Enter');
  await page.keyboard.type('end');
  await expect.poll(() => page.textContent('.status'), { timeout: 20_000 }).toMatch(/Saved$/);
  // Back at the top, where the line before the pasted one is on screen whatever the long line's height.
  await page.keyboard.press('Control+Home');
  await expect.poll(() => boldDrawn(page)).toBe(true);

  // A restart opens the same chapter, with the pasted line in it, and the library is one key away.
  await page.reload();
  await page.waitForSelector('.cm-content');
  await expect.poll(() => boldDrawn(page)).toBe(true);
  const stored = await page.evaluate(() => document.querySelector('.cm-content')?.textContent ?? '');
  expect(stored).toContain(line.slice(-1_000));
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.workspace-library');
  expect(errors).toEqual([]);
  expect(logged).toEqual([]);
  await context.close();
});
