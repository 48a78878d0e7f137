// Connecting a library to the writer's Google Drive and ending that connection. Nothing in Drive is
// touched by either: a later connection of the same Google account finds the folders and files
// again by their properties and links them by comparing contents.
import { shellApi } from '../account';
import { libraryGeneration, libraryStore, type Book, type BookItem } from '../../store';
import { driveAccountEmail } from './driveClient';
import { clearGoogleToken, getGoogleToken, revokeGoogleToken } from './googleToken';
import { UNKNOWN_EMAIL, driveStatusStore, readDriveMarker, writeDriveMarker } from './driveState';
import { endConnection, runDriveSync } from './scheduler';

function withoutDrive<T extends Book | BookItem>(record: T): T {
  if (!record.drive) return record;
  const copy = { ...record };
  delete copy.drive;
  return copy;
}

/**
 * Forgets every book and chapter link (cover and narration links stay, so media are matched by
 * them again). The trash queue is emptied only when the library moves to another Google account:
 * its ids name files of the old account's Drive, while a reconnection to the same account must
 * still trash what the writer deleted for good before disconnecting.
 */
export function dropDriveLinks({ keepTrash = false }: { keepTrash?: boolean } = {}): void {
  libraryStore.getState().patch((state) => ({
    ...(keepTrash ? {} : { driveTrash: [] }),
    books: state.books.map((book) => ({ ...withoutDrive(book), items: book.items.map(withoutDrive) })),
  }));
}

/**
 * The writer's connection: an interactive token, the account's e-mail, the marker, and a pass at
 * once. The sign-in may take minutes; when the library changed owner meanwhile, the connection
 * was asked for another library and nothing is applied.
 */
export async function connectDrive(): Promise<void> {
  const owner = libraryStore.getState().owner;
  const generation = libraryGeneration();
  const token = await getGoogleToken(true);
  const email = await driveAccountEmail(token);
  if (libraryStore.getState().owner !== owner || libraryGeneration() !== generation) return;
  const previous = readDriveMarker();
  if (previous !== undefined && previous !== UNKNOWN_EMAIL && email !== '' && email !== previous) {
    dropDriveLinks();
  }
  writeDriveMarker(email === '' ? UNKNOWN_EMAIL : email);
  driveStatusStore.setState({ status: 'idle', email: email === '' ? null : email });
  void runDriveSync();
}

/** Ends the connection of this library: a running pass writes nothing more. */
export function disconnectDrive(): void {
  endConnection();
  const shell = shellApi();
  if (shell) shell.core.invoke('google_sign_out').catch(() => undefined);
  else revokeGoogleToken();
  clearGoogleToken();
  writeDriveMarker(undefined);
  dropDriveLinks({ keepTrash: true });
  driveStatusStore.setState({ status: 'off', email: null, last: null });
}
