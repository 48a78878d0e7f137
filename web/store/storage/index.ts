// Where a library is kept: the IndexedDB database and its record layout, the journal, merging two
// pages' libraries, media blobs, the save queue and the storage status. It builds on the records
// alone; the store above it decides when to load and save.
export { libraryKey, mediaKey } from './database';
export {
  journalHoldsChanges,
  journalOf,
  readJournals,
  removeJournal,
  replayJournals,
  writeJournal,
  type JournalStorage,
} from './journal';
export {
  keepPosition,
  mergeLibraries,
  openChapterTrashed,
  withUnchanged,
  type CopiedChapter,
  type PageChapter,
} from './libraryMerge';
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
