import 'fake-indexeddb/auto';
import { keys } from 'idb-keyval';

/** The media blobs in the database; the library's own saves may come and go meanwhile. */
const mediaKeys = async () => (await keys()).filter((key) => String(key).startsWith('quillborne:media:'));
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { DriveService } from '../../../tests/standins/drive-service.mjs';
import {
  defaultLibrary,
  getMedia,
  libraryStore,
  putMedia,
  type Book,
  type BookItem,
  type MediaRef,
} from '../../store';
import { WRITER, installStandInShell, useStandInDrive, type StandInShell } from './testStandIn';

let drive: DriveService;
let shell: StandInShell;
let sync: typeof import('./engine');

beforeAll(async () => {
  drive = await useStandInDrive();
  shell = installStandInShell(drive);
  sync = await import('./engine');
});

afterAll(async () => {
  shell.remove();
  await drive.stop();
});

const BOOK = 'book-1';
const png = (...bytes: number[]) => new Blob([new Uint8Array(bytes)], { type: 'image/png' });
const book = () => libraryStore.getState().books.find((entry) => entry.id === BOOK)!;
const item = (id: string) => book().items.find((entry) => entry.id === id)!;
const bytesOf = async (blob: Blob | undefined) =>
  blob ? [...new Uint8Array(await blob.arrayBuffer())] : undefined;

function chapter(id: string, audio?: MediaRef): BookItem {
  return {
    id,
    kind: 'chapter',
    title: '',
    body: '# ' + id,
    updated: 0,
    versions: [],
    ...(audio ? { audio } : {}),
  };
}

let folderId: string;

/** A book folder in Drive holding one chapter file (unless empty), and the book in the store. */
async function setUp(fields: Partial<Book> = {}, { empty = false } = {}): Promise<void> {
  const folder = await sync.driveCreateFolder('Book', null, { qbBook: BOOK });
  folderId = folder.id;
  if (!empty) {
    await sync.driveUploadMultipart(
      null,
      {
        name: '01-c1.md',
        mimeType: 'text/markdown',
        appProperties: { qbId: 'c1', qbKind: 'chapter' },
        parents: [folderId],
      },
      '# c1',
      'text/markdown',
    );
  }
  const items = fields.items ?? [chapter('c1'), chapter('c2')];
  const full: Book = { id: BOOK, title: 'Book', author: '', created: 0, activeId: 'c1', ...fields, items };
  libraryStore.setState({ ...defaultLibrary, books: [full], activeBookId: BOOK, ready: true });
}

/** One media step of a book's sync, as the book sync runs it after listing the folder. */
async function mediaPass(): Promise<void> {
  const listing = sync.readBookFolder(await sync.driveList(sync.childrenQuery(folderId)));
  await sync.syncBookMedia(BOOK, folderId, listing.files, listing.emptyFolder);
}

const folderFiles = () =>
  drive.files(WRITER).filter((file) => file.parents.includes(folderId) && !file.trashed);
const coverFiles = () => folderFiles().filter((file) => file.appProperties?.qbKind === 'cover');

async function withLocalCover(name = 'kapak.png', blob = png(1, 2, 3), extra: Partial<MediaRef> = {}) {
  const ref: MediaRef = {
    id: crypto.randomUUID(),
    name,
    type: blob.type,
    size: blob.size,
    up: true,
    ...extra,
  };
  await putMedia(ref.id, blob);
  return ref;
}

beforeEach(() => {
  drive.setLatency(0);
});

describe('covers', () => {
  it('uploads a new cover, then a replacement over the same Drive file', async () => {
    await setUp({ cover: await withLocalCover() });
    await mediaPass();
    const [file] = coverFiles();
    expect(file).toMatchObject({ name: 'kapak.png', appProperties: { qbKind: 'cover', qbBook: BOOK } });
    expect(book().cover).toMatchObject({ up: false, drive: { fileId: file.id, version: file.version } });

    // What setCover leaves: a new ref marked for upload that carries the old link.
    const replacement = await withLocalCover(
      'kapak.jpg',
      new Blob([new Uint8Array([9])], { type: 'image/jpeg' }),
      {
        drive: book().cover!.drive,
      },
    );
    libraryStore
      .getState()
      .patch((state) => ({ books: state.books.map((entry) => ({ ...entry, cover: replacement })) }));
    await mediaPass();
    expect(coverFiles()).toHaveLength(1);
    const replaced = drive.file(WRITER, file.id);
    expect(replaced).toMatchObject({ name: 'kapak.jpg', mimeType: 'image/jpeg', size: '1' });
    expect(book().cover).toMatchObject({
      id: replacement.id,
      up: false,
      drive: { version: replaced.version },
    });
  });

  it('takes a newer cover from Drive and deletes the old blob', async () => {
    const mine = await withLocalCover();
    await setUp({ cover: mine });
    await mediaPass();
    const [file] = coverFiles();
    drive.changeFile(WRITER, file.id, { content: new Uint8Array([7, 7]) });
    await mediaPass();
    const taken = book().cover!;
    expect(taken.id).not.toBe(mine.id);
    expect(taken).toMatchObject({ name: 'kapak.png', type: 'image/png', size: 2 });
    expect(taken.drive).toEqual({ fileId: file.id, version: drive.file(WRITER, file.id).version });
    expect(await bytesOf(await getMedia(taken.id))).toEqual([7, 7]);
    expect(await getMedia(mine.id)).toBeUndefined();
  });

  it('takes over a cover found only in Drive; a cover set during the download wins', async () => {
    await setUp();
    const put = () =>
      drive.putFile(WRITER, {
        name: 'kapak.webp',
        mimeType: 'image/webp',
        parents: [folderId],
        appProperties: { qbKind: 'cover', qbBook: BOOK },
        content: new Uint8Array([5]),
      });
    const first = put();
    await mediaPass();
    expect(book().cover).toMatchObject({
      name: 'kapak.webp',
      type: 'image/webp',
      drive: { fileId: first.id },
    });
    expect(await bytesOf(await getMedia(book().cover!.id))).toEqual([5]);

    // The writer sets a cover while the Drive one downloads: the reader then gives the writer's ref.
    const mine = await withLocalCover();
    const blobsBefore = await mediaKeys();
    const writes: unknown[] = [];
    await sync.syncMediaFile({
      ref: undefined,
      file: { ...first, version: String(first.version) },
      name: 'kapak.webp',
      properties: { qbKind: 'cover', qbBook: BOOK },
      folderId,
      listing: [],
      eager: true,
      noRemote: false,
      read: () => mine,
      write: (ref) => writes.push(ref),
    });
    expect(writes).toEqual([]);
    expect(await mediaKeys()).toEqual(blobsBefore);
  });

  it.each([
    [false, undefined],
    [true, 'kept'],
  ])(
    'a cover trashed in Drive (empty folder %s) is dropped unless the folder holds no chapter',
    async (empty, kept) => {
      const mine = await withLocalCover();
      await setUp({ cover: mine }, { empty });
      await mediaPass();
      drive.changeFile(WRITER, coverFiles()[0].id, { trashed: true });
      await mediaPass();
      expect(book().cover?.id === mine.id ? 'kept' : undefined).toBe(kept);
      expect((await getMedia(mine.id)) !== undefined ? 'kept' : undefined).toBe(kept);
    },
  );
});

describe('a link into another folder or to a file gone for good', () => {
  it.each([
    ['moved to another folder', false, 'move', false],
    ['moved to another folder, this one holding no chapter', false, 'move', true],
    ['deleted for good', false, 'delete', false],
    ['deleted for good, marked for upload', true, 'delete', false],
  ])('%s: uploads anew and keeps the only copy', async (_label, up, what, empty) => {
    const mine = await withLocalCover();
    await setUp({ cover: mine }, { empty });
    await mediaPass();
    const old = coverFiles()[0];
    const elsewhere = await sync.driveCreateFolder('Elsewhere', null, {});
    if (what === 'move') drive.changeFile(WRITER, old.id, { parents: [elsewhere.id] });
    else drive.deleteFile(WRITER, old.id);
    libraryStore.getState().patch((state) => ({
      books: state.books.map((entry) => ({ ...entry, cover: { ...entry.cover!, up } })),
    }));

    await mediaPass();
    const [fresh] = coverFiles();
    expect(fresh.id).not.toBe(old.id);
    expect(book().cover).toMatchObject({ id: mine.id, up: false, drive: { fileId: fresh.id } });
    expect(await bytesOf(await getMedia(mine.id))).toEqual([1, 2, 3]);
    expect([...fresh.content]).toEqual([1, 2, 3]);
  });
});

describe('narration', () => {
  it('takes a narration file over as a link without bytes, and leaves one of no chapter alone', async () => {
    await setUp();
    const audio = (itemId: string) =>
      drive.putFile(WRITER, {
        name: 'take.ogg',
        mimeType: 'audio/ogg',
        parents: [folderId],
        appProperties: { qbKind: 'audio', qbAudio: itemId },
        content: 'ogg',
      });
    const file = audio('c2');
    const stray = audio('no-such-chapter');
    const before = drive.requests.length;
    await mediaPass();
    const ref = item('c2').audio!;
    expect(ref).toMatchObject({ name: 'take.ogg', type: 'audio/ogg', size: 3, drive: { fileId: file.id } });
    expect(await getMedia(ref.id)).toBeUndefined();
    expect(item('c1').audio).toBeUndefined();
    expect(drive.requests.slice(before).some((request) => request.query.alt === 'media')).toBe(false);
    expect(drive.file(WRITER, stray.id).version).toBe(stray.version);
  });

  it('uploads a local narration under its chapter position', async () => {
    const blob = new Blob(['voice'], { type: 'audio/mpeg' });
    const ref: MediaRef = {
      id: crypto.randomUUID(),
      name: 'voice.final.mp3',
      type: 'audio/mpeg',
      size: 5,
      up: true,
    };
    await putMedia(ref.id, blob);
    await setUp({ items: [chapter('c1'), { ...chapter('p'), kind: 'part' }, chapter('c2', ref)] });
    await mediaPass();
    const [file] = folderFiles().filter((entry) => entry.appProperties?.qbKind === 'audio');
    expect(file).toMatchObject({ name: '02-voice.final.mp3', appProperties: { qbAudio: 'c2' } });
    expect(item('c2').audio).toMatchObject({ up: false, drive: { fileId: file.id } });
  });
});
