import 'fake-indexeddb/auto';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { WAIT_BOUND } from '../testing/bounds';
import { GUEST, advance, drain, endStorageTest, freshPage, startStorageTest } from './pagesForTest';

// A file of its own: pages of other tests stay open and would load the merge too, so only here is
// every load of it this test's page's.
beforeEach(() => startStorageTest());
afterEach(endStorageTest);

/** A page that follows the other pages' writes, as a shown tab does. */
async function shownPage(options?: Parameters<typeof freshPage>[0]) {
  const p = await freshPage(options);
  const state = () => p.store.libraryStore.getState();
  await state().init();
  p.store.watchPageLifecycle(
    new EventTarget(),
    Object.assign(new EventTarget(), { visibilityState: 'visible' }),
  );
  return { p, state };
}

it('a page that has not fetched the merge yet loads it to take in a write, and keys typed meanwhile stay', async () => {
  const a = await shownPage();
  a.state().addBook();
  const rising = a.state().books[0].items[0].id;
  a.state().setBody(rising, '# Rising\n\nfour\nfive\nsix');
  await advance(600);
  const b = await shownPage({ mergeAhead: false });
  const body = (s: typeof a) => s.state().books[0].items.find((item) => item.id === rising)?.body;

  // B's first load of the merge is held until B has typed a key.
  let loads = 0;
  let release = () => {};
  const typed = new Promise<void>((resolve) => (release = resolve));
  vi.doMock('./storage/libraryMerge', async (original: () => Promise<unknown>) => {
    loads += 1;
    await typed;
    return original();
  });
  try {
    a.state().setBody(rising, '# Rising\n\nfour\nfive\nsix a1');
    await advance(600);
    // Only B reads A's write; waiting moves no faked time, so nothing else starts a merge.
    const waitingSince = performance.now();
    while (loads === 0 && performance.now() - waitingSince < WAIT_BOUND) await drain();
    expect(loads).toBe(1);
    b.state().setBody(rising, '# Rising\n\nfour\nfive\nsix b1');
    release();
    await vi.waitFor(
      async () => {
        await advance(600);
        for (const s of [a, b]) expect(body(s)).toBe('# Rising\n\nfour\nfive\nsix a1 b1');
        expect(b.state().saving).toBe(false);
      },
      { timeout: WAIT_BOUND },
    );
    const kept = (await b.p.storage.libraryStorage.load(GUEST))?.library.books[0].items;
    expect(kept?.map((item) => item.body)).toEqual(['# Rising\n\nfour\nfive\nsix a1 b1']);
  } finally {
    release();
    vi.doUnmock('./storage/libraryMerge');
  }
});
