import 'fake-indexeddb/auto';
import { clear, set } from 'idb-keyval';
import { beforeEach, describe, expect, it } from 'vitest';
import { libraryKey } from './storage/database';
import { libraryStorage, planWrite, storedOpenBook } from './storage/libraryStorage';
import { defaultLibrary, makeBook, type LibrarySnapshot } from './records/model';

const GUEST = libraryKey(null);

function library(open: boolean): LibrarySnapshot {
  const book = makeBook('Harbour', 'en');
  return { ...defaultLibrary, books: [book], activeBookId: open ? book.id : null };
}

async function keep(snapshot: LibrarySnapshot, key = GUEST): Promise<void> {
  const rev = await libraryStorage.revision(key);
  await libraryStorage.commit(key, rev, planWrite(key, null, snapshot));
}

beforeEach(() => clear());

// The start fetches the editor when this says the library opens on a book, before the whole library is read.
describe('storedOpenBook', () => {
  it.each([
    ['a guest library open on a book', () => keep(library(true)), true],
    ['a guest library on its shelf', () => keep(library(false)), false],
    ['nothing stored (a first start)', async () => undefined, false],
    ['only an account library open on a book', () => keep(library(true), libraryKey('u1')), false],
    // The first layout is one big value: reading it just to look would cost what the peek saves.
    ['a guest library of the first layout', () => set(GUEST, library(true)), false],
  ])('%s: %s', async (_case, arrange, expected) => {
    await arrange();
    await expect(storedOpenBook()).resolves.toBe(expected);
  });
});
