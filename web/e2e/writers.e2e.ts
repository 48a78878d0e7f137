// The DOCX and EPUB writers in a real engine (covers need its image decoder
// and canvas), and their files judged by the tools that publishers and shops
// use: epubcheck for the EPUB, LibreOffice and pandoc for the DOCX, xmllint
// for every XML part. The files are made once and each tool runs once.
import { execFile } from 'node:child_process';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { unzipSync } from 'fflate';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildDefaults } from '../buildSettings';
import type { EpubCover } from '../io/export/epub';
import type { ExportFormat, ExportMode } from '../io/export/sections';
import type { Book } from '../store';
import { openEntryPage, type EntryPage } from './entryPage';

const run = promisify(execFile);
// epubcheck is a short run: the quick compiler and the serial collector start
// it in a third of the time the server defaults take.
const quickJvm = ['-XX:TieredStopAtLevel=1', '-XX:+UseSerialGC'];
const exportFolder = fileURLToPath(new URL('../io/export/', import.meta.url));
const fixtures = fileURLToPath(new URL('./fixtures/writersBooks.ts', import.meta.url));
const store = fileURLToPath(new URL('../store/index.ts', import.meta.url));

/** What the test page exposes; typed here, since the page's code is bundled apart. */
interface WritersWindow {
  writers: {
    toDocx(book: Book): Uint8Array;
    toEpub(book: Book): Promise<Uint8Array>;
    epubCover(book: Book): Promise<EpubCover | null>;
    exportBook(book: Book, format: ExportFormat): Promise<void>;
    selectForExport(book: Book, mode: ExportMode, notesTitle: string): Book;
    putMedia(id: string, blob: Blob): Promise<void>;
    books: typeof import('./fixtures/writersBooks');
  };
}

let kit: EntryPage;
let fixtureDir: string;
let page: Page;
let errors: string[];

beforeAll(async () => {
  const from = (path: string) => JSON.stringify(path);
  kit = await openEntryPage(
    'qb-writers-',
    [
      `import { toDocx } from ${from(exportFolder + 'docx.ts')};`,
      `import { toEpub, epubCover } from ${from(exportFolder + 'epub.ts')};`,
      `import { exportBook } from ${from(exportFolder + 'exportBook.ts')};`,
      `import { selectForExport } from ${from(exportFolder + 'sections.ts')};`,
      `import { putMedia } from ${from(store)};`,
      `import * as books from ${from(fixtures)};`,
      '(window as unknown as Record<string, unknown>).writers = { toDocx, toEpub, epubCover, exportBook, selectForExport, putMedia, books };',
    ].join('\n'),
    'writers',
    buildDefaults,
  );
  ({ dir: fixtureDir, page, errors } = kit);
});

afterAll(async () => {
  await kit?.close();
});

interface CoverOutcome {
  cover: { ext: string; type: string; same: boolean; jpeg: boolean; width: number; height: number } | null;
}

/** Stores a picture of the given type (or undecodable bytes) as a book's cover and runs `epubCover`. */
function coverOf(type: string, broken = false): Promise<CoverOutcome> {
  return page.evaluate(
    async ({ type, broken }) => {
      const api = (window as unknown as WritersWindow).writers;
      const canvas = new OffscreenCanvas(8, 6);
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#336699';
      context.fillRect(0, 0, 8, 6);
      const picture = broken
        ? new Blob(['not a picture'], { type })
        : await canvas.convertToBlob({ type, quality: 1 });
      const id = crypto.randomUUID();
      await api.putMedia(id, picture);
      const book = { ...api.books.emptyBook(), cover: { id, name: 'kapak', type, size: picture.size } };
      const cover = await api.epubCover(book);
      if (!cover) return { cover: null };
      const stored = new Uint8Array(await picture.arrayBuffer());
      const bitmap = await createImageBitmap(new Blob([cover.bytes as BlobPart], { type: cover.type }));
      return {
        cover: {
          ext: cover.ext,
          type: cover.type,
          same: stored.length === cover.bytes.length && stored.every((b, i) => b === cover.bytes[i]),
          jpeg: cover.bytes[0] === 0xff && cover.bytes[1] === 0xd8,
          width: bitmap.width,
          height: bitmap.height,
        },
      };
    },
    { type, broken },
  );
}

describe('epubCover', () => {
  it.each([
    ['a PNG stays as stored', 'image/png', { ext: 'png', type: 'image/png', same: true, jpeg: false }],
    ['a JPEG stays as stored', 'image/jpeg', { ext: 'jpg', type: 'image/jpeg', same: true, jpeg: true }],
    ['a WebP becomes a JPEG', 'image/webp', { ext: 'jpg', type: 'image/jpeg', same: false, jpeg: true }],
  ])('%s', async (_, type, expected) => {
    expect((await coverOf(type)).cover).toEqual({ ...expected, width: 8, height: 6 });
  });

  it('gives no cover when the picture is missing from the media store', async () => {
    const cover = await page.evaluate(async () => {
      const api = (window as unknown as WritersWindow).writers;
      const book = {
        ...api.books.emptyBook(),
        cover: { id: crypto.randomUUID(), name: 'k', type: 'image/png', size: 1 },
      };
      return api.epubCover(book);
    });
    expect(cover).toBeNull();
  });

  it('fails the export of a picture that cannot be decoded, and downloads nothing', async () => {
    await expect(coverOf('image/webp', true)).rejects.toThrow();
    const outcome = await page.evaluate(async () => {
      const api = (window as unknown as WritersWindow).writers;
      const id = crypto.randomUUID();
      await api.putMedia(id, new Blob(['not a picture'], { type: 'image/webp' }));
      const book = {
        ...api.books.representativeBook(),
        cover: { id, name: 'kapak', type: 'image/webp', size: 13 },
      };
      let downloads = 0;
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function () {
        if (this.download) downloads += 1;
        else click.call(this);
      };
      try {
        await api.exportBook(book, 'epub');
        return { rejected: false, downloads };
      } catch {
        return { rejected: true, downloads };
      } finally {
        HTMLAnchorElement.prototype.click = click;
      }
    });
    expect(outcome).toEqual({ rejected: true, downloads: 0 });
  });
});

describe('files that real readers open', () => {
  let out: string;
  const names = ['representative', 'arabic', 'empty', 'hostile'] as const;

  beforeAll(async () => {
    out = join(fixtureDir, 'files');
    await mkdir(out);
    const files = await page.evaluate(async () => {
      const api = (window as unknown as WritersWindow).writers;
      const canvas = new OffscreenCanvas(60, 90);
      const context = canvas.getContext('2d')!;
      context.fillStyle = '#884422';
      context.fillRect(0, 0, 60, 90);
      const coverId = crypto.randomUUID();
      const picture = await canvas.convertToBlob({ type: 'image/webp' });
      await api.putMedia(coverId, picture);
      const cover = { id: coverId, name: 'kapak.webp', type: 'image/webp', size: picture.size };
      const books = {
        representative: api.selectForExport({ ...api.books.representativeBook(), cover }, 'with', 'Notes'),
        arabic: api.books.arabicBook(),
        empty: api.books.emptyBook(),
        hostile: api.books.hostileBook(),
      };
      const base64 = (bytes: Uint8Array) => {
        let text = '';
        for (let at = 0; at < bytes.length; at += 0x8000)
          text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
        return btoa(text);
      };
      const result: Record<string, { docx: string; epub: string }> = {};
      for (const [name, book] of Object.entries(books)) {
        result[name] = { docx: base64(api.toDocx(book)), epub: base64(await api.toEpub(book)) };
      }
      return result;
    });
    for (const name of names) {
      await writeFile(join(out, `${name}.docx`), Buffer.from(files[name].docx, 'base64'));
      await writeFile(join(out, `${name}.epub`), Buffer.from(files[name].epub, 'base64'));
    }
  }, 60_000);

  it('gives EPUBs that epubcheck accepts without errors or warnings', async () => {
    const reports = await Promise.all(
      names.map((name) =>
        run('java', [...quickJvm, '-jar', '/usr/share/java/epubcheck.jar', join(out, `${name}.epub`)]).then(
          ({ stdout, stderr }) => stdout + stderr,
          (failure: { stdout?: string; stderr?: string }) =>
            `failed\n${failure.stdout ?? ''}${failure.stderr ?? ''}`,
        ),
      ),
    );
    for (const report of reports) {
      expect(report).toContain('No errors or warnings detected');
      expect(report).not.toMatch(/failed|ERROR|WARNING/);
    }
    const epub = unzipSync(await readFile(join(out, 'representative.epub')));
    expect(Object.keys(epub)).toContain('OEBPS/cover.jpg');
    // The WebP picture held in the text is packed as a PNG.
    expect(Object.keys(unzipSync(await readFile(join(out, 'hostile.epub'))))).toContain(
      'OEBPS/images/img1.png',
    );
  }, 120_000);

  it('gives DOCX files whose every part xmllint accepts', async () => {
    const parts: string[] = [];
    for (const name of names) {
      for (const [part, data] of Object.entries(unzipSync(await readFile(join(out, `${name}.docx`))))) {
        const file = join(out, `${name}-${part.replace(/[/[\]]/g, '_')}`);
        await writeFile(file, data);
        parts.push(file);
      }
    }
    expect(parts).toHaveLength(20);
    await run('xmllint', ['--noout', ...parts]);
  });

  it('gives DOCX files that LibreOffice and pandoc open with their text', async () => {
    const profile = pathToFileURL(join(fixtureDir, 'office-profile')).href;
    await run(
      'soffice',
      [
        `-env:UserInstallation=${profile}`,
        '--headless',
        '--norestore',
        '--convert-to',
        'txt:Text (encoded):UTF8',
        '--outdir',
        join(out, 'office'),
        ...names.map((name) => join(out, `${name}.docx`)),
      ],
      { timeout: 180_000 },
    );
    const pandoc = (name: string) =>
      run('pandoc', ['-s', '-f', 'docx', '-t', 'plain', join(out, `${name}.docx`)]).then(
        ({ stdout }) => stdout,
      );
    const expected: Record<(typeof names)[number], string[]> = {
      representative: [
        'The River Book',
        'Ada Writer',
        'Part One',
        'Chapter One',
        'Hello big world',
        'The first scene, with italic text.',
        '* * *',
        'Chapter Two',
        'Notes',
        'A note about the river.',
        'Summary and plan.',
      ],
      arabic: ['كتاب النهر', 'كاتب', 'الفصل الأول', 'نص عريض ومائل في الفصل.'],
      empty: ['Empty'],
      hostile: ['Someone', 'Hostile'],
    };
    for (const name of names) {
      const office = await readFile(join(out, 'office', `${name}.txt`), 'utf8');
      const plain = (await pandoc(name)).replace(/\s+/g, ' ');
      for (const text of expected[name]) {
        expect(office).toContain(text);
        expect(plain).toContain(text);
      }
      expect(office).not.toContain('Trashed text');
    }
    expect(errors).toEqual([]);
  }, 240_000);
});
