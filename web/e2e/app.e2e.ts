import { expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { ar } from '../i18n/catalogue/ar';
import { de } from '../i18n/catalogue/de';
import { en } from '../i18n/catalogue/en';
import { fr } from '../i18n/catalogue/fr';
import { ja } from '../i18n/catalogue/ja';
import { ku } from '../i18n/catalogue/ku';
import { ota } from '../i18n/catalogue/ota';
import { ru } from '../i18n/catalogue/ru';
import { tr } from '../i18n/catalogue/tr';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { putStored, storedValues } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

async function openLibrary(context: BrowserContext, query = ''): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/' + query);
  await page.waitForSelector('.workspace-library');
  return { page, errors };
}

/** Creates a book from the picker's template of that name and waits for its editor. */
async function newBookFrom(page: Page, template: RegExp): Promise<void> {
  await page.getByRole('button', { name: 'New book' }).click();
  await page.getByRole('dialog').getByRole('button', { name: template }).click();
  await page.waitForSelector('.cm-content');
}

/** Tags the editor's DOM node, so a later look can tell the same node from a new one. */
async function tagEditor(page: Page): Promise<void> {
  await page.$eval('.cm-editor', (node) => node.setAttribute('data-probe', 'kept'));
}

/** The interface language of the guest library as written to the database. */
const storedLang = async (page: Page) => {
  type Stored = { settings?: { lang?: string } } | undefined;
  // The library's root record holds the settings; the first layout's single value is
  // only read when no root exists.
  const [root, legacy] = (await storedValues(page, [
    'quillborne:library:v2/guest',
    'quillborne:platform:v1:guest',
  ])) as Stored[];
  return (root ?? legacy)?.settings?.lang;
};

const sameEditor = (page: Page) =>
  page.$eval('.cm-editor', (node) => node.getAttribute('data-probe') === 'kept');
const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);

test('typing reaches the database: the text is there after a reload, and typing keeps the editor', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  await newBookFrom(page, /^Blank book/);
  await tagEditor(page);

  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' Lighthouse keepers count the waves.');
  expect(await sameEditor(page)).toBe(true);
  await expect.poll(() => page.textContent('.status')).toMatch(/Saved$/);

  await page.reload();
  await page.waitForSelector('.cm-content');
  expect(await editorText(page)).toContain('Lighthouse keepers count the waves.');
  expect(errors).toEqual([]);
  await context.close();
});

test('a chapter switch and a version restore recreate the editor with the stored text', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  await newBookFrom(page, /^Literary essay/);
  const first = await editorText(page);

  await tagEditor(page);
  await page.getByRole('button', { name: 'Next chapter' }).click();
  await expect.poll(() => sameEditor(page)).toBe(false);
  expect(await editorText(page)).not.toBe(first);
  await page.getByRole('button', { name: 'Previous chapter' }).click();
  await expect.poll(() => editorText(page)).toBe(first);

  // The first change of a chapter with text keeps the old text as a version.
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('A line to take back.');
  await expect.poll(() => editorText(page)).toContain('A line to take back.');
  await tagEditor(page);
  await page.getByRole('button', { name: 'Side panel' }).click();
  await page.locator('.panel .tabs').getByRole('button', { name: 'Versions' }).click();
  await page.locator('.panel').getByRole('button', { name: 'Restore' }).first().click();
  await expect.poll(() => sameEditor(page)).toBe(false);
  expect(await editorText(page)).not.toContain('A line to take back.');
  expect(errors).toEqual([]);
  await context.close();
});

test('?lang=de boots in German, is saved, and leaves the address', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context, '?lang=de&keep=1#top');
  await page.getByRole('button', { name: 'Neues Buch' }).waitFor();
  expect(await page.evaluate(() => document.documentElement.lang)).toBe('de');
  expect(new URL(page.url()).search).toBe('?keep=1');
  expect(new URL(page.url()).hash).toBe('#top');

  // Saved: once written, a plain reload without the parameter stays German.
  await expect.poll(() => storedLang(page)).toBe('de');
  await page.goto(session.server.origin + '/');
  await page.getByRole('button', { name: 'Neues Buch' }).waitFor();
  expect(errors).toEqual([]);
  await context.close();
});

test('window keys: Ctrl+Shift+L returns to the library, Ctrl+\\ pins the sidebar and remembers it', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  await page.keyboard.press('Control+Backslash');
  expect(await page.evaluate(() => localStorage.getItem('qb-sidebar'))).toBe('1');
  await newBookFrom(page, /^Blank book/);
  expect(await page.locator('.sb-wrap').getAttribute('class')).toBe('sb-wrap');

  await page.click('.cm-content');
  await page.keyboard.type('x');
  expect(await page.evaluate(() => document.documentElement.classList.contains('typing'))).toBe(true);
  await page.mouse.move(400, 300);
  expect(await page.evaluate(() => document.documentElement.classList.contains('typing'))).toBe(false);

  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.workspace-library');
  expect(errors).toEqual([]);
  await context.close();
});

test('an editor module that fails to load reloads the page once, then the failure surfaces', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  await context.route(/\/assets\/Editor-[^/]+\.js$/, (route) => route.abort());
  let loads = 0;
  page.on('load', () => loads++);

  await page.getByRole('button', { name: 'New book' }).click();
  await page
    .getByRole('dialog')
    .getByRole('button', { name: /^Blank book/ })
    .click();

  // The reload reopens the stored book, whose editor fails again within the minute: no second reload.
  // The failure surfaces in the editor's place, with the chapter as plain text, not as a blank page.
  await page.waitForSelector('.editor-fallback [role=alert]', { timeout: 20_000 });
  expect(await page.locator('.editor-fallback textarea').inputValue()).toMatch(/^# /);
  expect(errors).toEqual([]);
  expect(loads).toBe(1);
  expect(
    Number(await page.evaluate(() => sessionStorage.getItem('quillborne:reloaded-for-release'))),
  ).toBeGreaterThan(0);
  await context.close();
});

test('full screen hides the frame and forces focus mode; the bubble shows only without the toolbar', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  await newBookFrom(page, /^Blank book/);
  await page.keyboard.press('Control+Backslash');
  await page.waitForSelector('.sb-wrap');

  await page.getByRole('button', { name: 'Full screen' }).click();
  await page.waitForSelector('.app.zen');
  expect(await page.locator('.sb-wrap').count()).toBe(0);
  await page.waitForSelector('.cm-here');
  await page.locator('.zen-exit').click();
  await expect.poll(() => page.locator('.app.zen').count()).toBe(0);
  await page.waitForSelector('.sb-wrap');
  expect(await page.locator('.cm-here').count()).toBe(0);

  // Select the word "writing" of the starter line: the bubble appears while the toolbar is hidden.
  await page.locator('.cm-line', { hasText: 'Start writing.' }).dblclick({ position: { x: 60, y: 8 } });
  await page.waitForSelector('.bubble[role=toolbar]');
  await page.getByRole('button', { name: 'Formatting' }).click();
  await expect.poll(() => page.locator('.bubble').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

test('the sidebar peeks from the left edge below the title bar only', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page } = await openLibrary(context);
  await newBookFrom(page, /^Blank book/);
  await page.mouse.move(10, 40);
  expect(await page.locator('.sb-wrap').count()).toBe(0);
  await page.mouse.move(10, 100);
  await page.waitForSelector('.sb-wrap.peek');
  await context.close();
});

test('inside the desktop shell on a Mac the root makes room for the window buttons', async () => {
  const context = await newIsolatedContext(session.browser);
  await context.addInitScript(() => {
    Object.defineProperty(window, '__QUILLBORNE__', { value: { core: { invoke: async () => null } } });
    Object.defineProperty(navigator, 'userAgent', { value: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)' });
  });
  const { page } = await openLibrary(context);
  expect(await page.evaluate(() => document.documentElement.classList.contains('mac-desktop'))).toBe(true);
  expect(await page.locator('.drag-strip').getAttribute('data-quillborne-drag-region')).toBe('');
  await newBookFrom(page, /^Blank book/);
  expect(await page.locator('header.titlebar').getAttribute('data-quillborne-drag-region')).toBe('');
  await context.close();
});

test.each([
  [860, false],
  [861, true],
])('picking a chapter in a %i px window leaves the sidebar pinned: %s', async (width, pinned) => {
  const context = await newIsolatedContext(session.browser);
  const { page } = await openLibrary(context);
  await page.setViewportSize({ width, height: 800 });
  await newBookFrom(page, /^Literary essay/);
  await page.keyboard.press('Control+Backslash');
  await page.locator('.sb-wrap .tree > .row[data-id]').nth(1).click();
  await expect.poll(() => page.locator('.sb-wrap').count()).toBe(pinned ? 1 : 0);
  expect(await page.evaluate(() => localStorage.getItem('qb-sidebar'))).toBe(pinned ? '1' : '0');
  await context.close();
});

// Most languages' texts arrive in a pack after the first screen is drawn; the sidebar, which keeps
// its parts as drawn while the book stays the same, must take them when they come, whichever way the
// language was chosen: the stored setting in every language, or the address on a library stored in
// English (a language with a pack of its own, and one of the pack shared by five).
const catalogues = { ar, ota, tr, ku, en, de, fr, ru, ja };
test.each([
  ...(Object.keys(catalogues) as Array<keyof typeof catalogues>).map((lang) => [lang, 'stored'] as const),
  ['ar', 'address'] as const,
  ['de', 'address'] as const,
])('opened straight into a book in %s (%s), the sidebar speaks the language', async (lang, way) => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openLibrary(context);
  const library = guestLibrary(
    [
      {
        id: 'bk',
        title: 'Tide',
        author: '',
        genre: 'roman',
        created: 1,
        items: [seededChapter('c1', '# One\n\nThe first sentence.')],
        activeId: 'c1',
      },
    ],
    'bk',
  );
  await putStored(page, 'quillborne:platform:v1:guest', {
    ...library,
    settings: { ...library.settings, lang: way === 'stored' ? lang : 'en' },
  });
  await page.evaluate(() => localStorage.setItem('qb-sidebar', '1'));
  await page.goto(session.server.origin + '/' + (way === 'address' ? `?lang=${lang}` : ''));
  await page.waitForSelector(`html[lang="${lang}"] .sidebar .plan-row`);
  const labels = () =>
    page.$eval('.sidebar', (sidebar) => ({
      search: sidebar.querySelector('.search input')?.getAttribute('placeholder'),
      contents: sidebar.querySelector('.sb-title > span')?.textContent,
      notes: sidebar.querySelector('.notes-head > span')?.textContent,
      plan: sidebar.querySelector('.plan-row .name')?.textContent,
    }));
  const texts = catalogues[lang];
  await expect
    .poll(labels)
    .toEqual({ search: texts.search, contents: texts.contents, notes: texts.notes, plan: texts.plan });
  expect(errors).toEqual([]);
  await context.close();
});
