import { expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { putStored } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

const chapter = seededChapter;

// Part one: Alpha, Beta (with a scene), then a note, then Gamma.
function library(book: object = {}) {
  const items = [
    { id: 'p1', kind: 'part', title: 'Part one', body: '', updated: 1, versions: [] },
    chapter('a', '# Alpha\n\nfirst words here', {
      versions: [{ t: Date.UTC(2026, 0, 5, 9, 30), body: '# Alpha\n\nAn older morning.' }],
    }),
    chapter('b', '# Beta\n\nkeep MARKHERE going'),
    chapter('s', '# Scene', { level: 2 }),
    chapter('n', '# Note one', { title: '__note__' }),
    chapter('c', '# Gamma\n\nlast'),
  ];
  return guestLibrary(
    [{ id: 'bk', title: 'Harbour', author: '', genre: 'roman', created: 1, items, activeId: 'a', ...book }],
    'bk',
  );
}

/** Stores the library as the guest's with the sidebar pinned, and opens it. */
async function openSeeded(book: object = {}): Promise<{ page: Page; errors: string[] }> {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await putStored(page, 'quillborne:platform:v1:guest', library(book));
  await page.evaluate(() => localStorage.setItem('qb-sidebar', '1'));
  await page.reload();
  await page.waitForSelector('.sidebar .row');
  await page.waitForSelector('.cm-content');
  return { page, errors };
}

/** Ids of the main list's rows, in order. */
const mainRows = (page: Page) =>
  page.$$eval('.tree > .row[data-id]:not(.note)', (rows) => rows.map((row) => row.getAttribute('data-id')));
const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);
const row = (page: Page, id: string) => page.locator(`.tree > .row[data-id="${id}"]`);

/** The text right after the editor's caret, as the page's selection sees it. */
const afterCaret = (page: Page) =>
  page.evaluate(() => {
    const selection = getSelection();
    return (
      selection?.anchorNode?.textContent?.slice(selection.anchorOffset, selection.anchorOffset + 8) ?? ''
    );
  });

test('drag and drop: onto the first row moves to the front, onto a note row to the end', async () => {
  const { page, errors } = await openSeeded();
  expect(await mainRows(page)).toEqual(['p1', 'a', 'b', 's', 'c']);
  // Numbers run over chapters only: the part, the scene and the note take none.
  expect(await page.$$eval('.tree .num', (nums) => nums.map((num) => num.textContent))).toEqual([
    '1',
    '2',
    '3',
  ]);

  await row(page, 'c').dragTo(row(page, 'p1'));
  await expect.poll(() => mainRows(page)).toEqual(['c', 'p1', 'a', 'b', 's']);
  await row(page, 'a').dragTo(page.locator('.tree > .row.note'));
  // A note row is no place in the list: Alpha goes to the end of the book, after the note.
  await expect.poll(() => mainRows(page)).toEqual(['c', 'p1', 'b', 's', 'a']);
  expect(errors).toEqual([]);
  await page.context().close();
});

test('a part renamed to nothing shows "New part"; trash and restore through the item trash', async () => {
  const { page, errors } = await openSeeded();
  page.once('dialog', (dialog) => void dialog.accept(''));
  await row(page, 'p1').hover();
  await row(page, 'p1').getByRole('button', { name: 'Rename' }).click();
  await expect.poll(() => row(page, 'p1').locator('.name').textContent()).toBe('New part');

  await row(page, 'c').hover();
  await row(page, 'c').getByRole('button', { name: 'Delete' }).click();
  await expect.poll(() => mainRows(page)).toEqual(['p1', 'a', 'b', 's']);
  await page.getByRole('button', { name: 'Trash (1)' }).click();
  await page.locator('.trow', { hasText: 'Gamma' }).getByRole('button', { name: 'Restore' }).click();
  await expect.poll(() => mainRows(page)).toEqual(['p1', 'a', 'b', 's', 'c']);
  expect(await page.locator('.sb-trash-head').count()).toBe(0);
  expect(errors).toEqual([]);
  await page.context().close();
});

test('the side panel restores a version into the editor, and its settings change theme and language', async () => {
  const { page, errors } = await openSeeded();
  await page.getByRole('button', { name: 'Side panel' }).click();
  await page.locator('.panel .tabs').getByRole('button', { name: 'Versions' }).click();
  await page.locator('.versions').getByRole('button', { name: 'Restore' }).click();
  await expect.poll(() => editorText(page)).toContain('An older morning.');
  // The text it replaced became a version itself.
  await expect.poll(() => page.locator('.versions > li').count()).toBe(2);

  await page.locator('.panel .tabs').getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'Quillborne Dark' }).click();
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
  await page.locator('.panel select').selectOption('ar');
  await expect.poll(() => page.evaluate(() => document.documentElement.dir)).toBe('rtl');
  // The Arabic pack arrives and the panel speaks it.
  await expect
    .poll(() => page.locator('.panel .tabs button[aria-pressed=true]').getAttribute('aria-label'))
    .not.toBe('Settings');
  expect(errors).toEqual([]);
  await page.context().close();
});

test('the bookmark opens once per book in a page load, and "Go to bookmark" jumps to it', async () => {
  const { page, errors } = await openSeeded({ activeId: 'b', mark: { item: 'b', pos: 13 } });
  await expect.poll(() => afterCaret(page)).toBe('MARKHERE');

  // Away to another chapter and back: the bookmarked chapter opens at its start.
  await row(page, 'a').click();
  await expect.poll(() => editorText(page)).toContain('first words here');
  await row(page, 'b').click();
  await expect.poll(() => editorText(page)).toContain('MARKHERE');
  expect(await afterCaret(page)).not.toBe('MARKHERE');

  // Back to the library and into the book again: the bookmarked chapter opens at its start.
  await page.keyboard.press('Control+Shift+L');
  await page.getByRole('button', { name: 'Continue writing: Harbour' }).click();
  await page.waitForSelector('.cm-content');
  await expect.poll(() => editorText(page)).toContain('MARKHERE');
  expect(await afterCaret(page)).not.toBe('MARKHERE');

  // From another chapter, the context menu on the text goes to the bookmark.
  await row(page, 'a').click();
  await expect.poll(() => editorText(page)).toContain('first words here');
  await page.locator('.cm-line', { hasText: 'first words here' }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Go to bookmark' }).click();
  await expect.poll(() => afterCaret(page)).toBe('MARKHERE');
  // The contents are drawn after the editor, when the page has a moment.
  await expect.poll(() => row(page, 'b').getAttribute('class')).toContain('active');

  // Setting one shows the toast and marks the chapter in the tree.
  await page.locator('.cm-line', { hasText: 'keep MARKHERE going' }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Set bookmark' }).click();
  await page.locator('.toast', { hasText: 'Set bookmark' }).waitFor();
  expect(await row(page, 'b').locator('.mark').count()).toBe(1);
  expect(errors).toEqual([]);
  await page.context().close();
});

test('search: blanks list the flat tree with copies, a note-only match shows "No results"', async () => {
  const { page, errors } = await openSeeded();
  const search = page.getByRole('textbox', { name: 'Search' });
  await search.fill('   ');
  await expect.poll(() => mainRows(page)).toEqual(['p1', 'a', 'b', 's', 'c']);
  expect(await page.locator('.plan-row').count()).toBe(0);
  expect(await page.locator('.tree > .row.in, .tree > .row.in2').count()).toBe(0);
  await search.fill('note one');
  await expect.poll(() => mainRows(page)).toEqual([]);
  expect(await page.locator('.tree > .muted').textContent()).toBe('No results');
  expect(await page.locator('.tree > .row.note').count()).toBe(1);
  expect(errors).toEqual([]);
  await page.context().close();
});

test('the conflict banner: "Apply my change" restores this device\'s order and goes', async () => {
  const { page, errors } = await openSeeded({
    metaDirty: true,
    syncConflict: { order: ['c', 'p1', 'a', 'b', 's', 'n'] },
  });
  const banner = page.locator('.notices > .card[role=alert]');
  await banner.waitFor();
  expect(await banner.textContent()).toContain('Book details or order changed on another device.');
  await banner.getByRole('button', { name: 'Apply my change' }).click();
  await expect.poll(() => banner.count()).toBe(0);
  await expect.poll(() => mainRows(page)).toEqual(['c', 'p1', 'a', 'b', 's']);
  expect(errors).toEqual([]);
  await page.context().close();
});
