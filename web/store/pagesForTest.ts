// What the store's storage tests share: a page of the origin made afresh (its own store, persistence
// and module state over the one fake database), and the clock they run on. The fake database works
// on real macrotasks, so every step of faked time is followed by letting it finish.
import { clear } from 'idb-keyval';
import { vi } from 'vitest';

export type Page = {
  store: typeof import('./libraryStore');
  db: typeof import('./storage/database');
  model: typeof import('./records/model');
  storage: typeof import('./storage/libraryStorage');
  status: typeof import('./storage/storageStatus');
  media: typeof import('./storage/media');
};

/**
 * A new page: fresh module state (current key, timers, generations) over the same database. Like
 * the frame once its first screen is up, it has fetched the merge of two pages' libraries ahead,
 * unless `mergeAhead` is false: then the first merge loads it, over turns of the event loop that
 * faked time does not count.
 */
export async function freshPage({ mergeAhead = true }: { mergeAhead?: boolean } = {}): Promise<Page> {
  vi.resetModules();
  if (mergeAhead) await import('./storage/libraryMerge');
  return {
    store: await import('./libraryStore'),
    db: await import('./storage/database'),
    model: await import('./records/model'),
    storage: await import('./storage/libraryStorage'),
    status: await import('./storage/storageStatus'),
    media: await import('./storage/media'),
  };
}

export const GUEST = 'quillborne:platform:v1:guest';

/** Lets the fake database finish its work. */
export async function drain(): Promise<void> {
  for (let n = 0; n < 40; n += 1) await new Promise((resolve) => setImmediate(resolve));
}

export async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  await drain();
}

/** Empties the database and starts the faked clock at a fixed time; `between` runs in between. */
export async function startStorageTest(between: () => Promise<void> = async () => undefined): Promise<void> {
  await clear();
  await between();
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  vi.setSystemTime(Date.UTC(2026, 4, 10, 9, 0, 0));
}

/** Lets pending writes land, then puts back every mock, global and the real clock. */
export async function endStorageTest(): Promise<void> {
  await drain();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
}
