// A writer's text survives what a browser does to pages: a second tab that saves its older copy,
// and a reload, a navigation or a closed tab right after the last keystroke.
import { describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';
import { storedUnder, storedValue } from './keyval';

const session = startDistSession();

/** Opens the app; it shows the library page, or the book that was open when the library was saved. */
async function openApp(context: BrowserContext): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  // Leaving with a write pending asks first; the writer here always leaves.
  page.on('dialog', (dialog) => void dialog.accept());
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library, .cm-content');
  return { page, errors };
}

async function newBlankBook(page: Page): Promise<void> {
  await newBookFromTemplate(page, 'Blank book');
}

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);

/** The open book named by the stored library's root record. */
const storedOpenBookId = async (page: Page) =>
  (await storedValue<{ activeBookId: string | null }>(page, 'quillborne:library:v2/guest'))?.activeBookId;

/** Opens the only book on the shelf in a fresh page of the context and gives its chapter's text. */
async function textInNewPage(context: BrowserContext): Promise<string> {
  const { page } = await openApp(context);
  if (await page.locator('.workspace-library').count()) await page.locator('.book-continue').first().click();
  await page.waitForSelector('.cm-content');
  const text = await editorText(page);
  await page.close();
  return text;
}

test('an idle second tab catches up with the first one and never puts back its older copy', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page: first, errors } = await openApp(context);
  await newBlankBook(first);
  await expect.poll(() => first.textContent('.status')).toMatch(/Saved$/);

  // The second tab reads the library now and then sits idle while the first one writes.
  const { page: second } = await openApp(context);
  await second.waitForSelector('.cm-content');
  await typeAtEnd(first, ' Written in the first tab.');
  await expect.poll(() => first.textContent('.status')).toMatch(/Saved$/);
  await expect.poll(() => editorText(second)).toContain('Written in the first tab.');

  // A change of its own (back to the shelf) is saved without taking the text back.
  await second.keyboard.press('Control+Shift+L');
  await second.waitForSelector('.workspace-library');
  await expect.poll(() => storedOpenBookId(second)).toBeNull();
  await first.close();
  await second.close();
  expect(await textInNewPage(context)).toContain('Written in the first tab.');
  expect(errors).toEqual([]);
  await context.close();
});

test('two tabs that write at one place of the same chapter keep both texts in it, with no copy to tell of', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page: first } = await openApp(context);
  await newBlankBook(first);
  await expect.poll(() => first.textContent('.status')).toMatch(/Saved$/);
  const { page: second } = await openApp(context);
  await second.waitForSelector('.cm-content');

  // Both change the chapter within one save window (each text arrives as one input, so that even a
  // busy machine cannot stretch the two apart): the later write finds the other page's.
  for (const page of [first, second]) {
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
  }
  await first.keyboard.insertText(' First tab.');
  await second.keyboard.insertText(' Second tab.');
  await expect.poll(() => first.textContent('.status')).toMatch(/Saved$/);
  await expect.poll(() => second.textContent('.status')).toMatch(/Saved$/);

  // Each chapter's text is a record of its own: one holds both tabs' words, and no copy was made.
  const both = async () =>
    (await storedUnder<string>(first, 'quillborne:library:v2/guest/text/')).filter(
      (body) => body.includes('First tab.') && body.includes('Second tab.'),
    );
  await expect.poll(async () => (await both()).length).toBe(1);
  expect(await storedUnder<string>(first, 'quillborne:library:v2/guest/text/')).toHaveLength(1);
  for (const page of [first, second]) expect(await page.locator('.storage-notice').count()).toBe(0);
  await context.close();
});

describe('leaving right after the last keystroke loses nothing', () => {
  test.each([
    ['a reload', (page: Page) => page.reload()],
    ['a navigation away', (page: Page) => page.goto('about:blank')],
    ['closing the tab', (page: Page) => page.close({ runBeforeUnload: true })],
  ])('%s', async (_how, leave) => {
    const context = await newIsolatedContext(session.browser);
    const { page, errors } = await openApp(context);
    await newBlankBook(page);
    await expect.poll(() => page.textContent('.status')).toMatch(/Saved$/);

    const typed = ' The lamps burned on, 0123456789 — every key of this line counts.';
    await typeAtEnd(page, typed);
    // No wait at all: the save timer has not fired yet.
    await leave(page);
    if (!page.isClosed()) await page.waitForLoadState();

    expect(await textInNewPage(context)).toContain(typed.trim());
    expect(errors).toEqual([]);
    await context.close();
  });
});

test('a library that cannot be read at first is shown as such, read again, and not written over', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page: writer } = await openApp(context);
  await newBlankBook(writer);
  await expect.poll(() => writer.textContent('.status')).toMatch(/Saved$/);
  await writer.close();

  // The next page's first two reads of the library's root fail, as a busy or broken database does.
  await context.addInitScript(() => {
    let failures = 2;
    const get = IDBObjectStore.prototype.get;
    IDBObjectStore.prototype.get = function (this: IDBObjectStore, key: IDBValidKey | IDBKeyRange) {
      if (failures > 0 && key === 'quillborne:library:v2/guest') {
        failures -= 1;
        throw new DOMException('the database is busy', 'UnknownError');
      }
      return get.call(this, key);
    };
  });
  const { page } = await openApp(context);
  await expect(
    page.getByRole('alert').filter({ hasText: 'could not be read' }).waitFor(),
  ).resolves.toBeUndefined();
  // Read again after a second, then two: the book that was open comes back, and the notice goes.
  await page.waitForSelector('.cm-content', { timeout: 20_000 });
  expect(await editorText(page)).toContain('Chapter one');
  await expect.poll(() => page.getByRole('alert').count()).toBe(0);
  await context.close();
});
