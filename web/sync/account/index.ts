// The account sync's public face. The shell probe lives here because the account client is where
// desktop mode is decided; the Drive client and the frame ask the same question through it.
export { SHELL_GLOBAL_NAME, isDesktop, shellApi } from './shellApi';
export type { ShellApi } from './shellApi';
export {
  accountBaseUrl,
  apiFetch,
  bookPath,
  desktopSignIn,
  desktopSignOut,
  forgetAccountToken,
  getAccountToken,
  removeStoredAccountToken,
} from './accountClient';
export type { ApiData, ApiOptions, ApiResult, MeResponse, RemoteBookSummary } from './accountClient';
export { SyncFailure, syncBookWithServer } from './bookSync';
export type { SyncFailureWord } from './bookSync';
export { MalformedSyncReply, buildSyncRequest, readSyncResponse } from './syncProtocol';
export type { BookMeta, ServerItem, SyncItem, SyncRequest, SyncResponse } from './syncProtocol';
export {
  CHANGE_DELAY_MS,
  INTERVAL_MS,
  RERUN_DELAY_MS,
  TRIGGER_DELAY_MS,
  accountSyncPending,
  createAccountScheduler,
  loadMe,
  runAccountSync,
  scheduleAccountSync,
  startAccountSync,
} from './scheduler';
export type { AccountScheduler, SchedulerDeps } from './scheduler';
export { SignOutUnreached, StoredTokenKept, signOutAccount } from './signOut';
export { unsentAccountBooks } from './unsentAccountBooks';
export { unsentBookLines, unsentBookTexts, useUnsentBookLines } from '../unsentBookTexts';
export type { UnsentBook, UnsentReason } from '../unsentBooks';
export { dismissReplacedChapter, useReplacedChapters } from './replacedChapters';
export type { ReplacedChapter } from './replacedChapters';
export { createChapterNotices } from './chapterNotices';
export type { NoticedChapter } from './chapterNotices';
export { accountBooksLeftNow, dismissAccountBookLeft, useAccountBooksLeft } from './accountBooksLeft';
export type { AccountBookLeft, AccountBooksLeft } from './accountBooksLeft';
export { createSharedSession, sharedSession } from './sharedSession';
export type { SharedSession } from './sharedSession';
