// The web edition's road to Drive in a real engine: Google's browser token client (the stand-in's
// script, loaded by a script element as Google's would be), cross-origin requests with their
// preflights, the resumable upload's Location header, and a cover going up from IndexedDB.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startDriveService, type DriveService } from '../../tests/standins/drive-service.mjs';
import { buildDefaults } from '../buildSettings';
import { openEntryPage, type EntryPage } from './entryPage';

const driveModule = fileURLToPath(new URL('../sync/drive/engine.ts', import.meta.url));
const storeModule = fileURLToPath(new URL('../store/index.ts', import.meta.url));
const WRITER = 'writer@example.com';

/** What the fixture page puts on its window. */
interface Kit {
  drive: typeof import('../sync/drive/engine');
  store: typeof import('../store');
}

let drive: DriveService;
let kit: EntryPage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  drive = await startDriveService();
  kit = await openEntryPage(
    'qb-drive-',
    `import * as drive from ${JSON.stringify(driveModule)};\n` +
      `import * as store from ${JSON.stringify(storeModule)};\n` +
      `(window as any).qb = { drive, store };\n`,
    'qb',
    {
      ...buildDefaults,
      VITE_GOOGLE_API_ORIGIN: drive.baseUrl,
      VITE_GOOGLE_ACCOUNTS_ORIGIN: drive.baseUrl,
    },
  );
  ({ page, errors } = kit);
});

afterAll(async () => {
  await kit?.close();
  await drive?.stop();
});

describe('the web edition against the stand-in Drive', () => {
  it('signs in through the token client and moves text and bytes across origins', async () => {
    drive.setBrowserAccount(WRITER);
    drive.setPageSize(2);
    const outcome = await page.evaluate(async () => {
      const { drive } = (window as unknown as { qb: Kit }).qb;
      const token = await drive.getGoogleToken(true);
      const folder = await drive.driveCreateFolder('Kitap', null, { qbBook: 'b1' });
      const text = '# Fırtına 🌧\n\nYağmur.';
      const chapter = await drive.driveUploadMultipart(
        null,
        {
          name: '01-Fırtına.md',
          mimeType: 'text/markdown',
          appProperties: { qbId: 'c1' },
          parents: [folder.id],
        },
        text,
        'text/markdown',
      );
      const bytes = new Uint8Array([137, 80, 78, 71, 0, 255]);
      const cover = await drive.driveUploadResumable(
        null,
        { name: 'kapak.png', mimeType: 'image/png', parents: [folder.id] },
        new Blob([bytes], { type: 'image/png' }),
      );
      await drive.driveUploadMultipart(null, { name: 'x.md', parents: [folder.id] }, 'x', 'text/markdown');
      const listed = await drive.driveList(drive.childrenQuery(folder.id));
      const blob = await drive.driveDownloadBlob(cover.id);
      return {
        token,
        email: await drive.driveAccountEmail(token),
        scripts: [...document.scripts].map((script) => script.src),
        text: await drive.driveDownloadText(chapter.id),
        names: listed.map((file) => file.name),
        blob: { type: blob.type, bytes: [...new Uint8Array(await blob.arrayBuffer())] },
      };
    });
    expect(outcome.email).toBe(WRITER);
    expect(outcome.scripts).toContain(drive.baseUrl + '/gsi/client');
    expect(outcome.text).toBe('# Fırtına 🌧\n\nYağmur.');
    expect(outcome.names).toEqual(['01-Fırtına.md', 'kapak.png', 'x.md']);
    expect(outcome.blob).toEqual({ type: 'image/png', bytes: [137, 80, 78, 71, 0, 255] });
    expect(errors).toEqual([]);
  });

  it('sends a cover from IndexedDB to the book folder and links it', async () => {
    const outcome = await page.evaluate(async () => {
      const { drive, store } = (window as unknown as { qb: Kit }).qb;
      const folder = await drive.driveCreateFolder('Kitap', null, { qbBook: 'b2' });
      const blob = new Blob([new Uint8Array([1, 2, 3])], { type: 'image/webp' });
      const cover = { id: crypto.randomUUID(), name: 'kapak.webp', type: 'image/webp', size: 3, up: true };
      await store.putMedia(cover.id, blob);
      const chapter = {
        id: 'c1',
        kind: 'chapter' as const,
        title: '',
        body: '# A',
        updated: 0,
        versions: [],
      };
      const book = {
        id: 'b2',
        title: 'Kitap',
        author: '',
        created: 0,
        activeId: 'c1',
        items: [chapter],
        cover,
      };
      store.libraryStore.setState({ books: [book], activeBookId: 'b2', ready: true });
      await drive.syncBookMedia('b2', folder.id, [], true);
      return { folderId: folder.id, ref: store.libraryStore.getState().books[0].cover };
    });
    const file = drive.files(WRITER).find((entry) => entry.appProperties?.qbKind === 'cover');
    expect(file).toMatchObject({
      name: 'kapak.webp',
      parents: [outcome.folderId],
      appProperties: { qbBook: 'b2' },
    });
    expect([...file!.content]).toEqual([1, 2, 3]);
    expect(outcome.ref).toMatchObject({ up: false, drive: { fileId: file!.id, version: file!.version } });
  });
});
