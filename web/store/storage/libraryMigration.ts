// Moving an owner's library from the first layout (one value) into the parted layout. The first
// layout's value is tens of millions of characters in a long-lived library, and the engine turns it
// into objects in one task whatever the reader does; run here, in a worker of its own, that task
// holds no thread the writer sees, and the page then reads the parted layout in slices.
import { database } from './database';
import { libraryStorage, planWrite } from './libraryStorage';
import type { LibrarySnapshot } from '../records';

/**
 * Writes the first layout's value under `libraryKey` as the parted layout and then deletes it.
 * Answers whether the parted layout now holds the library: false when there was nothing to move;
 * true as well when another page moved it first (its write then stands and this one stops before
 * changing anything). The value is deleted only after the parted layout has committed.
 */
export async function migrateFirstLayout(libraryKey: string): Promise<boolean> {
  const library = await database.get<LibrarySnapshot>(libraryKey);
  if (library === undefined) return false;
  const outcome = await libraryStorage.commit(libraryKey, 0, planWrite(libraryKey, null, library));
  if (outcome.committed) await libraryStorage.dropLegacy(libraryKey);
  return true;
}
