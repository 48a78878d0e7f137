// Where a library is kept: the IndexedDB database and its record layout, the journal, merging two
// pages' libraries, media blobs, the save queue and the storage status. It builds on the records
// alone; the store above it decides when to load and save.
export { libraryKey, mediaKey, sideRecords } from './database';
export {
  journalHoldsChanges,
  journalOf,
  readJournals,
  removeJournal,
  replayJournals,
  writeJournal,
  type JournalStorage,
} from './journal';
export type { CopiedChapter, PageChapter } from './libraryMerge';

/**
 * The merge of two pages' libraries, a chunk of its own: only taking in another page's write needs
 * it, so the start does not parse it (the frame fetches it once the first screen is up). When the
 * page's reload rule took a failed load over, the bundler's loader resolves to nothing and the page
 * is about to reload; the write then fails rather than wait, since the reload waits for the writes
 * in flight, and the journal keeps its text across the reload. Each call tries the load again.
 */
export async function loadLibraryMerge(): Promise<typeof import('./libraryMerge')> {
  const module = (await import('./libraryMerge')) as typeof import('./libraryMerge') | undefined;
  if (!module) throw new Error('library merge not loaded');
  return module;
}
export { libraryStorage, planWrite, storedOpenBook, type StoredLibrary } from './libraryStorage';
export { deleteMedia, getMedia, newMediaRef, putMedia } from './media';
export type { Debouncer, SaveQueue } from './saveQueue';
export { makeDebouncer, makeSaveQueue } from './saveQueue';
export type { StorageStatus, TrashedOpenChapter } from './storageStatus';
export {
  dismissMergeNotice,
  dismissReopenedNotice,
  dismissTrashedOpenChapter,
  noteReopenedPage,
  noteTrashedOpenChapter,
  storageStatus,
  useStorageStatus,
} from './storageStatus';
export { textChanges, type TextChange } from './wordMerge';
export { useMediaUrl } from './useMediaUrl';
export type { MediaUrlState } from './useMediaUrl';
