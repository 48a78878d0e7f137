// A long export hands the page back now and then, so typing and drawing go on
// while a whole book is converted.
import { nextTask } from '../nextTask';

/** How long the export may hold the page in one go. */
export const SLICE_MS = 40;

/** Returns a function that yields to the page once more than `SLICE_MS` passed since the last turn. */
export function pageTurns(): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < SLICE_MS) return;
    await nextTask();
    since = performance.now();
  };
}
