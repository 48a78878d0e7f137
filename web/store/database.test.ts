import { IDBFactory } from 'fake-indexeddb';
import 'fake-indexeddb/auto';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { GUEST, advance, drain, endStorageTest, freshPage, startStorageTest } from './pagesForTest';

beforeAll(() => freshPage(), 60_000);
// Each test has a database engine of its own, so that no connection but the page's is open.
beforeEach(() => startStorageTest(async () => void vi.stubGlobal('indexedDB', new IDBFactory())));
afterEach(endStorageTest);

/** Settles `request` into the name of the event that ended it, while the fake engine runs. */
async function outcome(request: IDBOpenDBRequest): Promise<string> {
  let ended = '';
  request.onsuccess = () => {
    ended ||= 'success';
    request.result?.close();
  };
  request.onblocked = () => (ended ||= 'blocked');
  request.onerror = () => (ended ||= 'error');
  for (let round = 0; round < 20 && ended === ''; round += 1) await drain();
  return ended;
}

describe('the page’s connection to the database', () => {
  it.each([
    ['upgrades', () => indexedDB.open('keyval-store', 2)],
    ['deletes', () => indexedDB.deleteDatabase('keyval-store')],
  ])(
    'lets go when another page %s the database, and opens it again for its next write',
    async (_what, change) => {
      const p = await freshPage();
      const state = () => p.store.libraryStore.getState();
      await state().init();
      state().addBook();
      await advance(600);

      expect(await outcome(change())).toBe('success');
      state().setSettings({ fontSize: 23 });
      await advance(600);
      expect(state()).toMatchObject({ saving: false, saveError: false });
      expect((await p.storage.libraryStorage.load(GUEST))?.library.settings.fontSize).toBe(23);
    },
  );

  it('says that it waits while another page’s change of the database is held up, and goes on after it', async () => {
    const held = await new Promise<IDBDatabase>((resolve) => {
      const request = indexedDB.open('keyval-store');
      request.onupgradeneeded = () => request.result.createObjectStore('keyval');
      request.onsuccess = () => resolve(request.result);
    });
    // An old page that never lets go holds up the deletion; this page's opening queues behind it.
    const deletion = indexedDB.deleteDatabase('keyval-store');
    const p = await freshPage();
    const state = () => p.store.libraryStore.getState();
    const started = state().init();
    await advance(p.db.WAITING_NOTICE_MS);
    expect(p.status.storageStatus.getState().waiting).toBe(true);
    expect(state().ready).toBe(false);

    held.close();
    await drain();
    await started;
    expect(deletion.readyState).toBe('done');
    expect(p.status.storageStatus.getState().waiting).toBe(false);
    expect(state().ready).toBe(true);
  });
});
