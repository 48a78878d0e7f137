// Whether a library is connected to Drive, and the Drive sync's status as the screens show it. The
// connection is a marker in localStorage per library owner, so signing in to an account or out of
// it switches the Drive connection along with the library.
import { create } from 'zustand';
import { libraryStore } from '../../store';
import { createUnsentBooks } from '../unsentBooks';

export type DriveStatus = 'off' | 'needs-auth' | 'idle' | 'syncing' | 'offline' | 'error';

export interface DriveState {
  status: DriveStatus;
  /** The connected Google account's e-mail, when known. */
  email: string | null;
  /** When the last pass ended well; null until then. */
  last: number | null;
}

const MARKER_PREFIX = 'quillborne:drive:';
/** The marker's value when the connection's e-mail could not be had. */
export const UNKNOWN_EMAIL = '1';

/** The marker of the library that is open now: its owner's, or the guest library's. */
export function driveMarkerKey(owner: string | null = libraryStore.getState().owner): string {
  return MARKER_PREFIX + (owner ?? 'guest');
}

/** A storage that cannot be read counts as no marker. */
export function readDriveMarker(owner?: string | null): string | undefined {
  try {
    return localStorage.getItem(driveMarkerKey(owner)) ?? undefined;
  } catch {
    return undefined;
  }
}

export function writeDriveMarker(value: string | undefined, owner?: string | null): void {
  try {
    if (value === undefined) localStorage.removeItem(driveMarkerKey(owner));
    else localStorage.setItem(driveMarkerKey(owner), value);
  } catch {
    // A marker that cannot be written leaves the connection as it was stored.
  }
}

/** The state a library starts in: waiting for a token when it is connected, else off. */
export function stateFromMarker(marker: string | undefined): DriveState {
  return {
    status: marker === undefined ? 'off' : 'needs-auth',
    email: marker === undefined || marker === UNKNOWN_EMAIL ? null : marker,
    last: null,
  };
}

/** Read as `useDriveStatus(selector)` by screens; the Drive sync alone changes it. */
export const driveStatusStore = create<DriveState>()(() => stateFromMarker(readDriveMarker(null)));
export const useDriveStatus = driveStatusStore;

export function setDriveStatus(status: DriveStatus): void {
  driveStatusStore.setState(status === 'idle' ? { status, last: Date.now() } : { status });
}

/** The books the Drive sync could not copy on its last tries, named on the Drive card. */
export const unsentDriveBooks = createUnsentBooks();
