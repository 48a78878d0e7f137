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

/**
 * The shell could not remove the stored Google refresh token (another program kept the token file
 * locked, or the file could not be written). Nothing has changed when this is thrown: the library is
 * still connected, as the file says, and disconnecting again is the way on.
 */
export class DisconnectFailed extends Error {
  constructor(reason: unknown) {
    super('the stored Google sign-in was not removed: ' + String(reason));
    this.name = 'DisconnectFailed';
  }
}

/**
 * Ends the connection of this library: a running pass writes nothing more. Inside the shell the
 * stored refresh token goes first, and only once it is gone does the page let go: a token left in
 * the file would be used again by the next "Connect" without asking, while the card said the library
 * was no longer connected. When the library changed owner during that wait, the token is gone for
 * the whole device, but what the writer disconnected is no longer the open library, so the open
 * one is left as it is (a pass of it finds no token and asks for a new sign-in).
 */
export async function disconnectDrive(): Promise<void> {
  const shell = shellApi();
  if (shell) {
    const owner = libraryStore.getState().owner;
    const generation = libraryGeneration();
    try {
      await shell.core.invoke('google_sign_out');
    } catch (reason) {
      throw new DisconnectFailed(reason);
    }
    clearGoogleToken();
    if (libraryStore.getState().owner !== owner || libraryGeneration() !== generation) return;
  } else {
    revokeGoogleToken();
    clearGoogleToken();
  }
  endConnection();
  writeDriveMarker(undefined);
  dropDriveLinks({ keepTrash: true });
  driveStatusStore.setState({ status: 'off', email: null, last: null });
}
