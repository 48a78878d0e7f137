// The Drive sync's public face, as light as the first screen needs it: the status store that the
// title bar's account button reads with the connection markers, the notices of chapters the sync
// moved to the trash, the start of the sync, and the loaders of what only comes later. The engine (token, client, book sync, scheduler, connection)
// is a chunk of its own, fetched by the start once the library is read.
export {
  driveMarkerKey,
  driveStatusStore,
  readDriveMarker,
  setDriveStatus,
  useDriveStatus,
  unsentDriveBooks,
  writeDriveMarker,
} from './driveState';
export type { DriveState, DriveStatus } from './driveState';
export { dismissDriveTrashedChapter, useDriveTrashedChapters } from './trashedChapters';
export type { DriveTrashedChapter } from './trashedChapters';
export { GOOGLE_WEB_CLIENT_ID } from './driveSettings';
export { startDriveSync } from './driveStart';
export type { DriveSchedulerLoader, DriveSchedulerModule, DriveStartNote } from './driveStart';

/** The whole engine; the start fetches it once the library is read, the other callers share that fetch. */
export const loadDriveEngine = () => import('./engine');

/** Google's browser sign-in script (web edition), loaded by the engine's token client. */
export async function loadGoogleIdentity(): Promise<void> {
  const engine = await loadDriveEngine();
  // The page's reload rule took the engine's failed load over; the page is about to reload.
  if (!engine) throw new Error('drive engine not loaded');
  return engine.loadGoogleIdentity();
}

/**
 * The account dialog's Drive card. Only the dialog draws it, so it is a chunk of its own: a static
 * export from this face would carry it into the entry script with the engine.
 */
export const loadDriveCard = () => import('./DriveCard');
