// The publish tab in the real app: each export button gives its file (or the
// print frame with the book's document), and the exported HTML opened in
// Chromium shows MathML, video elements and a printed page per section.
import { expect, test } from 'vitest';
import type { BrowserContext, Download, Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { seededChapter } from './seededLibrary';

const session = startDistSession();

const chapter = seededChapter;

const book = {
  id: 'b1',
  title: 'Şiir Kitabı',
  author: 'Ada',
  genre: 'roman',
  lang: 'ar',
  created: 1,
  activeId: 'c1',
  items: [
    chapter(
      'c1',
      '# Bir\n\n<!-- guide text -->\n\nThe sea $$x^2+1$$ rises.\n\n![clip](https://example.org/a.mp4)',
    ),
    chapter('c2', '# İki\n\nSecond chapter.'),
    chapter('n1', '# Fikir\n\nA note.', { title: '__note__' }),
  ],
};

/** Puts a library with the one book into the guest library's storage, then opens the page afresh. */
async function openSeededBook(
  context: BrowserContext,
  lang = 'en',
  panelToggle = 'Side panel',
  seeded: typeof book = book,
): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/?lang=en');
  await page.waitForSelector('.workspace-library');
  await page.evaluate(
    (seed) =>
      new Promise<void>((resolve, reject) => {
        const open = indexedDB.open('keyval-store');
        open.onsuccess = () => {
          const tx = open.result.transaction('keyval', 'readwrite');
          const store = tx.objectStore('keyval');
          const key = 'quillborne:platform:v1:guest';
          const read = store.get(key);
          read.onsuccess = () => store.put({ ...read.result, books: [seed], activeBookId: seed.id }, key);
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(new Error('seed failed'));
        };
        open.onerror = () => reject(new Error('open failed'));
      }),
    seeded,
  );
  await page.reload();
  await page.waitForSelector('.cm-content');
  if (lang !== 'en') {
    // The address's language is taken at start and the open book stays open.
    await page.goto(session.server.origin + `/?lang=${lang}`);
    await page.waitForSelector('.cm-content');
  }
  await page.getByRole('button', { name: panelToggle, exact: true }).click();
  await page.waitForSelector('.export-formats');
  return { page, errors };
}

/** Records the MIME type of every blob that becomes an object URL, by URL. */
async function watchBlobTypes(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const types: Record<string, string> = {};
    (window as unknown as { blobTypes: Record<string, string> }).blobTypes = types;
    const create = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob: Blob | MediaSource) => {
      const url = create(blob);
      if (blob instanceof Blob) types[url] = blob.type;
      return url;
    };
  });
}

async function readAll(download: Download): Promise<Buffer> {
  const stream = await download.createReadStream();
  const pieces: Buffer[] = [];
  for await (const piece of stream) pieces.push(piece as Buffer);
  return Buffer.concat(pieces);
}

const blobTypes = (page: Page) =>
  page.evaluate(() => Object.values((window as unknown as { blobTypes: Record<string, string> }).blobTypes));

test.each([
  ['two-byte letters', 'Ş'.repeat(200), 'ş'.repeat(126) + '.md'],
  ['ASCII words', 'Sea '.repeat(80), ('sea-'.repeat(63) + 'sea').slice(0, 252).replace(/-$/, '') + '.md'],
])('a long title of %s downloads under a name of at most 255 bytes', async (_, title, name) => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openSeededBook(context, 'en', 'Side panel', { ...book, title });
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByText('Download Markdown').click(),
  ]);
  expect(download.suggestedFilename()).toBe(name);
  expect(Buffer.byteLength(download.suggestedFilename())).toBeLessThanOrEqual(255);
  expect((await readAll(download)).toString('utf8')).toMatch(new RegExp('^# ' + title.trim()));
  expect(errors).toEqual([]);
  await context.close();
});

test('the Markdown button downloads the book under its slug with the Markdown type', async () => {
  const context = await newIsolatedContext(session.browser);
  await watchBlobTypes(context);
  const { page, errors } = await openSeededBook(context);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByText('Download Markdown').click(),
  ]);
  expect(download.suggestedFilename()).toBe('şiir-kitabı.md');
  const text = (await readAll(download)).toString('utf8');
  expect(text).toBe(
    '# Şiir Kitabı\n\n*Ada*\n\n# Bir\n\nThe sea $$x^2+1$$ rises.\n\n![clip](https://example.org/a.mp4)\n\n# İki\n\nSecond chapter.\n',
  );
  expect(await blobTypes(page)).toEqual(['text/markdown']);
  expect(errors).toEqual([]);
  await context.close();
});

test.each([
  [
    'Download Word',
    'şiir-kitabı.docx',
    'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
  ],
  ['Download ePub', 'şiir-kitabı.epub', 'application/epub+zip'],
])('%s downloads %s as a ZIP package of its type', async (button, name, type) => {
  const context = await newIsolatedContext(session.browser);
  await watchBlobTypes(context);
  const { page, errors } = await openSeededBook(context);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByText(button).click()]);
  expect(download.suggestedFilename()).toBe(name);
  const bytes = await readAll(download);
  expect(bytes.subarray(0, 2).toString('latin1')).toBe('PK');
  expect(await blobTypes(page)).toEqual([type]);
  expect(await page.getByRole('alert').count()).toBe(0);
  expect(errors).toEqual([]);
  await context.close();
});

test('Save as PDF sets up the print frame with the book in its own language and direction', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page, errors } = await openSeededBook(context);
  await page.getByRole('radio', { name: 'Book with notes' }).click();
  await page.getByRole('button', { name: 'Save as PDF' }).click();
  const frame = page.locator('iframe[data-qb-print]');
  await frame.waitFor({ state: 'attached' });
  expect(await frame.getAttribute('sandbox')).toBe('allow-modals allow-same-origin');
  const content = page.frameLocator('iframe[data-qb-print]');
  await content.locator('section').nth(3).waitFor({ state: 'attached' });
  const shown = await content.locator('html').evaluate((root) => ({
    lang: root.getAttribute('lang'),
    dir: root.getAttribute('dir'),
    title: root.querySelector('h1')?.textContent,
    sections: [...root.querySelectorAll('section')].map((s) => s.querySelector('h1')?.textContent),
    math: root.querySelectorAll('math[display="block"]').length,
    video: root.querySelector('video')?.hasAttribute('controls'),
    guide: root.innerHTML.includes('guide text'),
  }));
  expect(shown).toEqual({
    lang: 'ar',
    dir: 'rtl',
    title: 'Şiir Kitabı',
    sections: ['Bir', 'İki', 'Notes', 'Fikir'],
    math: 1,
    video: true,
    guide: false,
  });
  // The panel is free again while the print dialog may still be open.
  expect(await page.getByRole('button', { name: 'Save as PDF' }).isEnabled()).toBe(true);
  expect(errors).toEqual([]);
  await context.close();
});

test('the exported HTML shows MathML and video, and prints each section on a page of its own', async () => {
  const context = await newIsolatedContext(session.browser);
  const { page } = await openSeededBook(context);
  await page.getByRole('button', { name: 'Save as PDF' }).click();
  const html = await page.locator('iframe[data-qb-print]').getAttribute('srcdoc');
  expect(html).toMatch(/^<!doctype html>\n<html lang="ar" dir="rtl">/);

  const viewer = await context.newPage();
  await viewer.setContent(html ?? '');
  await viewer.emulateMedia({ media: 'print' });
  const looks = await viewer.evaluate(() => ({
    mathWidth: document.querySelector('math')?.getBoundingClientRect().width ?? 0,
    videos: document.querySelectorAll('video[controls]').length,
    breaks: [...document.querySelectorAll('section')].map((s) => getComputedStyle(s).breakBefore),
  }));
  expect(looks.mathWidth).toBeGreaterThan(0);
  expect(looks.videos).toBe(1);
  expect(looks.breaks).toEqual(['page', 'page']);
  // Title page, then one page per chapter.
  const pdf = (await viewer.pdf()).toString('latin1');
  expect(pdf.match(/\/Type\s*\/Page\b/g)).toHaveLength(3);
  await context.close();
});

// German labels are the longest; 700 px is a narrow window where the panel floats over the editor.
test.each([
  ['en', 'Side panel', 1280, 820],
  ['en', 'Side panel', 700, 900],
  ['de', 'Seitenbereich', 1280, 820],
  ['de', 'Seitenbereich', 700, 900],
])(
  'in %s (%s) at %i×%i every export button and the guide link lie inside the panel',
  async (lang, toggle, width, height) => {
    const context = await newIsolatedContext(session.browser);
    const page = await context.newPage();
    await page.setViewportSize({ width, height });
    await page.close();
    const { page: panel, errors } = await openSeededBook(context, lang, toggle);
    await panel.setViewportSize({ width, height });
    const body = panel.locator('.panel .pbody');
    await body.locator('.export-formats .btn').nth(3).waitFor();
    // Focus walks the buttons as a keyboard user would; none may pull the panel sideways.
    for (const button of await body.locator('.export-formats .btn, a.btn').all()) {
      await button.focus();
      const fits = await button.evaluate((element) => {
        const box = element.closest('.pbody')!;
        const outer = box.getBoundingClientRect();
        const inner = element.getBoundingClientRect();
        const label = element.scrollWidth <= element.clientWidth;
        return {
          inside: inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5,
          label,
          scrolled: box.scrollLeft,
          sideways: box.scrollWidth > box.clientWidth,
        };
      });
      expect(fits).toEqual({ inside: true, label: true, scrolled: 0, sideways: false });
    }
    expect(await body.locator('.export-formats .btn').count()).toBe(4);
    expect(errors).toEqual([]);
    await context.close();
  },
);
