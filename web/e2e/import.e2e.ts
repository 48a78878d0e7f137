import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { storedEverything } from './keyval';

const session = startDistSession();
const docx = fileURLToPath(new URL('../io/import/fixtures/libreoffice.docx', import.meta.url));

/** Everything the page keeps in its database, as text, whatever the layout of the keys. */
async function storedLibrary(page: Page): Promise<string> {
  return JSON.stringify(await storedEverything(page));
}

async function chooseFile(page: Page, file: string | { name: string; mimeType: string; buffer: Buffer }) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Import' }).click(),
  ]);
  await chooser.setFiles(file);
}

test('a Word file becomes an opened book; a refused file changes nothing and says so', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/?lang=en');
  await page.waitForSelector('.workspace-library');

  await chooseFile(page, docx);
  await page.waitForSelector('.cm-content');
  await expect
    .poll(() => page.locator('.cm-content').textContent())
    .toContain('Opening words before any heading.');
  await expect.poll(() => storedLibrary(page)).toContain('First Chapter');

  await page.locator('.titlebar .title').click();
  const card = page.locator('article.book');
  await expect.poll(() => card.count()).toBe(1);
  expect(await card.locator('h3').textContent()).toBe('libreoffice');

  // Leaving the book is itself saved; take the stored library once that has landed.
  await expect.poll(() => storedLibrary(page)).toContain('"activeBookId":null');
  const before = await storedLibrary(page);
  await chooseFile(page, { name: 'notes.rtf', mimeType: 'text/rtf', buffer: Buffer.from('{\\rtf1 x}') });
  const alert = page.getByRole('alert');
  await alert.waitFor();
  expect(await alert.textContent()).toBe(
    'Could not import. Choose Markdown, plain text or Word (up to 10 MB).',
  );
  // Nothing may be written: wait past the store's 600 ms save window, then compare. The wait runs
  // on the page's own timers, which fire in the order of their deadlines, so a save the refusal
  // armed comes first however slowly the page runs; a wait in this process could end before it.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 800)));
  expect(await storedLibrary(page)).toBe(before);
  expect(await card.count()).toBe(1);

  // The notice goes when the next file is chosen, and the same file can be chosen twice.
  await chooseFile(page, { name: 'a.md', mimeType: 'text/markdown', buffer: Buffer.from('# A\n\ntext') });
  await page.waitForSelector('.cm-content');
  expect(await page.getByRole('alert').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

// "Kapı açık" as Windows saves it for Turkish (code page 1254): ı is 0xFD and ç 0xE7, neither valid UTF-8.
test.each([
  [
    'en',
    'Could not import. A text file must be saved as UTF-8; save it again with UTF-8 encoding and choose it once more.',
    'Import',
  ],
  [
    'tr',
    'Dosya alınamadı. Metin dosyası UTF-8 olarak kaydedilmiş olmalı; dosyayı UTF-8 kodlamasıyla yeniden kaydedip tekrar seç.',
    'İçe aktar',
  ],
])(
  'in %s a Windows-1254 text file is refused with a notice that it must be UTF-8',
  async (lang, notice, button) => {
    const context = await newIsolatedContext(session.browser);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(session.server.origin + `/?lang=${lang}`);
    await page.waitForSelector('.workspace-library');
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.getByRole('button', { name: button }).click(),
    ]);
    await chooser.setFiles({
      name: 'kapi.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from([0x4b, 0x61, 0x70, 0xfd, 0x20, 0x61, 0xe7, 0x31, 0x6b]),
    });
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toBe(notice);
    expect(await page.locator('article.book').count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  },
);
