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
} from './records';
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
} from './records';
export { countWords, countWordsAfterEdit, editWindow, itemWords } from './records';
export type { TextEdit } from './records';
export { COVER_MAX_BYTES, COVER_MAX_SIDE, coverFileName, normaliseCover } from './records';
export type {
  CopiedChapter,
  Debouncer,
  MediaUrlState,
  SaveQueue,
  StorageStatus,
  TextChange,
  TrashedOpenChapter,
} from './storage';
export {
  deleteMedia,
  dismissMergeNotice,
  dismissReopenedNotice,
  dismissTrashedOpenChapter,
  getMedia,
  libraryKey,
  loadLibraryMerge,
  makeDebouncer,
  makeSaveQueue,
  mediaKey,
  newMediaRef,
  noteReopenedPage,
  putMedia,
  sideRecords,
  storedOpenBook,
  textChanges,
  useMediaUrl,
  useStorageStatus,
} from './storage';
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
export { dismissGuestBookKept, useGuestBooksKept } from './guestBooksKept';
export type { GuestBooksKept, KeptGuestBook } from './guestBooksKept';
