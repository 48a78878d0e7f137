import 'fake-indexeddb/auto';
import { beforeAll, describe, expect, it } from 'vitest';
import { libraryKey } from './storage/database';
import { libraryStorage } from './storage/libraryStorage';
import { libraryStore } from './libraryStore';
import { makeBook, makeItem } from './records/model';
import { writePendingNow } from './pendingWrites';

beforeAll(() => libraryStore.getState().init());

describe('writePendingNow', () => {
  it('writes a change still waiting for its timer and then says nothing is left', async () => {
    const chapter = makeItem('chapter', 'One', '# One\n\n');
    const book = { ...makeBook('Shelf', 'en'), items: [chapter], activeId: chapter.id };
    libraryStore.getState().patch(() => ({ books: [book], activeBookId: book.id }));
    libraryStore.getState().setBody(chapter.id, '# One\n\nthe last keys');
    expect(libraryStore.getState().saving).toBe(true);

    await expect(writePendingNow()).resolves.toBe(true);
    const stored = await libraryStorage.load(libraryKey(null));
    expect(stored?.library.books[0].items[0].body).toBe('# One\n\nthe last keys');
    // Nothing pending: a second call has nothing to do and says so.
    await expect(writePendingNow()).resolves.toBe(true);
  });
});
