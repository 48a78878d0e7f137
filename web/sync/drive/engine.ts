// The Drive engine, a chunk of its own that the folder's face loads once the library is read: the
// Google token, the Drive client with its time limit, the layout of a library in Drive with its
// metadata document and change hash, the cover and narration files, the book sync and its pass, the
// connection with its status and scheduler. The tests and the end-to-end pages reach the engine whole through here.
export {
  AUTH,
  DriveError,
  GSI,
  LIBRARY_CHANGED,
  TIMED_OUT,
  driveFailure,
  isDriveFailure,
  parseRetryAfter,
} from './failures';
export type { DriveFailureWord } from './failures';
export {
  DRIVE_API_BASE,
  DRIVE_SCOPE,
  DRIVE_UPLOAD_BASE,
  FILE_FIELDS,
  FOLDER_MIME,
  GOOGLE_IDENTITY_SCRIPT,
  GOOGLE_WEB_CLIENT_ID,
} from './driveSettings';
export {
  TOKEN_MARGIN_MS,
  cachedGoogleToken,
  clearGoogleToken,
  getGoogleToken,
  loadGoogleIdentity,
  revokeGoogleToken,
} from './googleToken';
export type { GoogleAccounts } from './googleToken';
export {
  driveAccountEmail,
  driveCreateFolder,
  driveDownloadBlob,
  driveDownloadText,
  driveFetch,
  driveFileInfo,
  driveList,
  drivePatch,
  driveUploadMultipart,
  driveUploadResumable,
} from './driveClient';
export type { DriveFile, DriveMetadata, DriveRevision } from './driveClient';
export {
  BOOK_FOLDER_FALLBACK,
  CHAPTER_MIME,
  META_FILE_NAME,
  META_MIME,
  QB,
  ROOT_FOLDER_NAME,
  bookFolderName,
  chapterFileName,
  driveSafeName,
  narrationFileName,
  readBookFolder,
  rootValue,
} from './layout';
export type { BookFolderListing, DriveKind } from './layout';
export {
  META_FORMAT,
  bookMetaDocument,
  bookMetaHash,
  bookMetaText,
  parseBookMetaDocument,
} from './metaDocument';
export type { BookMetaDocument, MetaDocItem } from './metaDocument';
export { bodyHash, changeHash } from './changeHash';
export { childFoldersQuery, childrenQuery, driveQueryString, rootFolderQuery } from './queries';
export { syncBookMedia, syncMediaFile } from './driveMedia';
export type { MediaFileSync } from './driveMedia';
export { DISCONNECTED } from './failures';
export { applyBookResults, chapterStep, compareOutcome, isOnlyHeadings } from './bookMerge';
export type { BookResults, ChapterStep, CompareOutcome, DrivePull } from './bookMerge';
export { runDrivePass, syncBookWithDrive } from './bookSync';
export type { PassCheck } from './bookSync';
export {
  driveMarkerKey,
  driveStatusStore,
  readDriveMarker,
  setDriveStatus,
  unsentDriveBooks,
  useDriveStatus,
  writeDriveMarker,
} from './driveState';
export type { DriveState, DriveStatus } from './driveState';
export {
  dismissDriveTrashedChapter,
  noteDriveTrashedChapters,
  useDriveTrashedChapters,
} from './trashedChapters';
export type { DriveTrashedChapter } from './trashedChapters';
export { DRIVE_REQUEST_LIMIT_MS, driveRequestLimit, setDriveRequestLimit, withTimeLimit } from './timeLimit';
export {
  RETRY_FIRST_MS,
  driveSyncPending,
  runDriveSync,
  scheduleDriveSync,
  startDriveScheduler,
} from './scheduler';
export { startDriveSync } from './driveStart';
export type { DriveSchedulerLoader, DriveSchedulerModule, DriveStartNote } from './driveStart';
export { connectDrive, disconnectDrive, dropDriveLinks } from './connection';
