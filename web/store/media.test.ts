import 'fake-indexeddb/auto';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { database } from './storage/database';
import { flushSaves, libraryStore } from './libraryStore';
import { coverFileName } from './records/cover';
import { deleteMedia, getMedia, newMediaRef, putMedia } from './storage/media';
import { defaultLibrary, type Book, type BookItem, type MediaRef } from './records/model';

// Node has no image decoder, so normaliseCover keeps every picked file as it
// is here: exactly the failed-decode path. Decoding and re-encoding are
// covered in a real engine by the end-to-end test.

// Blobs are deleted once a write without them has committed, so the library is loaded first.
beforeAll(() => libraryStore.getState().init());

const state = () => libraryStore.getState();
const theBook = () => state().books[0];

function chapter(id: string, audio?: MediaRef): BookItem {
  return {
    id,
    kind: 'chapter',
    title: '',
    body: '# x',
    updated: 0,
    versions: [],
    ...(audio ? { audio } : {}),
  };
}

function load(book: Partial<Book> = {}) {
  const items = book.items ?? [chapter('c1')];
  const full: Book = { id: 'B', title: 'B', author: '', created: 0, activeId: items[0].id, ...book, items };
  libraryStore.setState({ ...defaultLibrary, books: [full], activeBookId: 'B', ready: true });
}

async function storedRef(ref: MediaRef | undefined): Promise<Blob | undefined> {
  return ref ? getMedia(ref.id) : undefined;
}

beforeEach(() => {
  vi.stubGlobal('createImageBitmap', undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('blobs', () => {
  it('stores, reads and deletes a blob under its own key', async () => {
    await putMedia('m1', new Blob(['abc'], { type: 'image/png' }));
    expect(await (await getMedia('m1'))?.text()).toBe('abc');
    await deleteMedia('m1');
    expect(await getMedia('m1')).toBeUndefined();
  });

  it('never reports a failed deletion', async () => {
    vi.spyOn(database, 'del').mockRejectedValueOnce(new Error('locked'));
    await expect(deleteMedia('m2')).resolves.toBeUndefined();
  });

  it.each([
    [new Blob(['12345'], { type: 'audio/ogg' }), { type: 'audio/ogg', size: 5 }],
    [new Blob(['12']), { type: 'application/octet-stream', size: 2 }],
  ])('newMediaRef takes type and size from the blob', (blob, expected) => {
    const ref = newMediaRef(blob, 'name.bin', { up: true });
    expect(ref).toMatchObject({ name: 'name.bin', up: true, ...expected });
    expect(ref.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each([
    ['image/png', 'a.png', 'kapak.png'],
    ['image/webp', 'a.webp', 'kapak.webp'],
    ['image/jpeg', 'photo.PNG', 'kapak.jpg'],
    ['image/gif', 'anim.gif', 'kapak.gif'],
    ['image/heic', 'IMG_1.HEIC', 'kapak.heic'],
    ['', 'noext', 'kapak.bin'],
  ])('a cover stored as %j (picked as %s) is named %s', (type, picked, name) => {
    expect(coverFileName(new Blob(['x'], { type }), picked)).toBe(name);
  });
});

describe('cover and narration actions', () => {
  it('keeps a picture that cannot be decoded as picked, named after its real type', async () => {
    load();
    const gif = new File(['GIF89a'], 'anim.gif', { type: 'image/gif' });
    await state().setCover('B', gif);
    const cover = theBook().cover!;
    expect(cover).toMatchObject({ name: 'kapak.gif', type: 'image/gif', size: 6, up: true });
    expect(await (await storedRef(cover))?.text()).toBe('GIF89a');
    expect(state().saving).toBe(true);
  });

  it('replacing a cover carries its Drive link over and deletes the old blob; removing it trashes the Drive file', async () => {
    const old: MediaRef = {
      id: 'old-cover',
      name: 'kapak.jpg',
      type: 'image/jpeg',
      size: 1,
      drive: { fileId: 'drive-cover', version: '3' },
    };
    await putMedia(old.id, new Blob(['o'], { type: 'image/jpeg' }));
    load({ cover: old });
    await state().setCover('B', new File(['png'], 'c.png', { type: 'image/png' }));
    const cover = theBook().cover!;
    expect(cover).toMatchObject({ name: 'kapak.png', up: true, drive: { fileId: 'drive-cover' } });
    expect(cover.id).not.toBe(old.id);
    await flushSaves();
    await vi.waitFor(async () => expect(await getMedia(old.id)).toBeUndefined());

    state().removeCover('B');
    expect('cover' in theBook()).toBe(false);
    expect(state().driveTrash).toEqual(['drive-cover']);
    await flushSaves();
    await vi.waitFor(async () => expect(await getMedia(cover.id)).toBeUndefined());
  });

  it('a failed blob write rejects and leaves the library as it was', async () => {
    load();
    const before = state().books;
    vi.spyOn(database, 'set').mockRejectedValueOnce(new Error('quota'));
    await expect(state().setCover('B', new File(['x'], 'x.png', { type: 'image/png' }))).rejects.toThrow(
      'quota',
    );
    expect(state().books).toBe(before);
  });

  it('sets and removes narration on the open book, carrying and then trashing the Drive link', async () => {
    const old: MediaRef = {
      id: 'old-audio',
      name: 'a.mp3',
      type: 'audio/mpeg',
      size: 1,
      drive: { fileId: 'drive-audio', version: '3' },
    };
    await putMedia(old.id, new Blob(['a']));
    load({ items: [chapter('c1', old)] });
    await state().setAudio('c1', new File(['voice'], 'reading.ogg', { type: 'audio/ogg' }));
    const audio = theBook().items[0].audio!;
    expect(audio).toMatchObject({
      name: 'reading.ogg',
      type: 'audio/ogg',
      up: true,
      drive: { fileId: 'drive-audio', version: '3' },
    });
    await flushSaves();
    await vi.waitFor(async () => expect(await getMedia(old.id)).toBeUndefined());

    state().removeAudio('c1');
    expect('audio' in theBook().items[0]).toBe(false);
    expect(state().driveTrash).toEqual(['drive-audio']);
    await flushSaves();
    await vi.waitFor(async () => expect(await getMedia(audio.id)).toBeUndefined());
  });

  it('purging a book deletes its cover and every narration blob', async () => {
    const cover: MediaRef = { id: 'pc', name: 'kapak.jpg', type: 'image/jpeg', size: 1 };
    const audio: MediaRef = { id: 'pa', name: 'a.ogg', type: 'audio/ogg', size: 1 };
    await putMedia(cover.id, new Blob(['c']));
    await putMedia(audio.id, new Blob(['a']));
    load({ cover, items: [chapter('c1', audio)] });
    state().purgeBook('B');
    expect(state().books).toEqual([]);
    await flushSaves();
    await vi.waitFor(async () => {
      expect(await getMedia('pc')).toBeUndefined();
      expect(await getMedia('pa')).toBeUndefined();
    });
  });
});
