// The public face of the library: its records and helpers, the store with its
// actions, persistence and the owner switch, and media blobs.
export type {
  AccountUser,
  Book,
  BookDriveLink,
  BookItem,
  Bookmark,
  DailyCount,
  GenreId,
  ItemDriveLink,
  ItemKind,
  LibrarySnapshot,
  MediaDriveLink,
  MediaRef,
  RemovedItem,
  Settings,
  SyncConflict,
  SyncState,
  SyncStatus,
  ThemeId,
  Version,
  VersionLabel,
} from './model';
export {
  BLANK_CHAPTER_BODY,
  CONFLICT_TITLE,
  MAX_VERSIONS,
  NOTE_TITLE,
  PLAN_TITLE,
  activeBook,
  chapterWithGuide,
  defaultLibrary,
  displayTitle,
  hasScenes,
  isNoteOrPlan,
  isPlan,
  isServerDirty,
  isTrashed,
  liveItems,
  makeBook,
  makeDefaultSettings,
  makeItem,
  manuscriptItems,
  newId,
  pickActiveChapter,
  stripGuideComments,
  toSnapshot,
  todayKey,
  withLiveChapter,
  wordCount,
} from './model';
export { countWords, countWordsAfterEdit, editWindow, itemWords } from './wordCounts';
export type { TextEdit } from './wordCounts';
export type { Debouncer, SaveQueue } from './saveQueue';
export { makeDebouncer, makeSaveQueue } from './saveQueue';
export { libraryKey, mediaKey } from './database';
export { deleteMedia, getMedia, newMediaRef, putMedia } from './media';
export { COVER_MAX_BYTES, COVER_MAX_SIDE, coverFileName, normaliseCover } from './cover';
export type { LibraryActions, LibraryStore, RunTimeState } from './libraryStore';
export {
  flushSaves,
  libraryGeneration,
  libraryStore,
  requestSave,
  saveLibrary,
  switchOwner,
  useLibrary,
} from './libraryStore';
export { writePendingNow } from './pendingWrites';
export { useMediaUrl } from './useMediaUrl';
export type { StorageStatus } from './storageStatus';
export { dismissMergeNotice, useStorageStatus } from './storageStatus';
export type { MediaUrlState } from './useMediaUrl';
export { storedOpenBook } from './libraryStorage';
