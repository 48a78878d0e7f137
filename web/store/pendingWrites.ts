// What the desktop shell waits for before it lets its window go: nothing the
// store holds is left unwritten. The shell calls this again and again while
// the closing page still handles the writer's last keys, so it must be cheap
// when there is nothing to do.
import { flushSaves, libraryStore } from './libraryStore';

/**
 * Starts the pending save at once, waits for every write in flight, and resolves with whether
 * the store is left with nothing unwritten (a change made meanwhile, or a write that could not
 * start yet, gives false and is looked at again on the next call).
 */
export async function writePendingNow(): Promise<boolean> {
  await flushSaves().catch(() => undefined);
  return !libraryStore.getState().saving;
}
