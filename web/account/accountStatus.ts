import { useLibrary, type SyncStatus } from '../store';
import { unsentAccountBooks, useUnsentBookLines } from '../sync/account';
import { unsentDriveBooks, useDriveStatus as useDriveState, type DriveStatus } from '../sync/drive';
import type { AccountIconProps } from './AccountIcon';

export type { DriveStatus };

/**
 * The writing view's account icon: it turns while either sync runs, and counts as signed in with an
 * account or with a Drive connection. (The library page's icon looks at the account alone.) An open
 * book that the account no longer has shows as not synced, whatever the account's own status: a
 * "Synced" over a book that goes nowhere would tell the writer it is safe elsewhere.
 */
export function writingAccountIcon(
  sync: SyncStatus,
  signedIn: boolean,
  drive: DriveStatus,
  bookRemoved = false,
): AccountIconProps {
  if (drive === 'syncing') return { status: 'syncing', signedIn: true };
  if (signedIn && bookRemoved) return { status: sync, signedIn: false };
  return { status: sync, signedIn: signedIn || drive !== 'off' };
}

/** The Drive sync's status for the frame. */
export function useDriveStatus(): DriveStatus {
  return useDriveState((state) => state.status);
}

/** The books of the library shown now that the account sync could not send, with the reasons. */
export function useUnsentAccountLines(lang: string): string[] {
  const signedIn = useLibrary((state) => state.account !== null);
  return useUnsentBookLines(lang, 'account', unsentAccountBooks, signedIn);
}

/** The same for the Drive sync, while the library is connected to Drive. */
export function useUnsentDriveLines(lang: string): string[] {
  const connected = useDriveState((state) => state.status !== 'off');
  return useUnsentBookLines(lang, 'drive', unsentDriveBooks, connected);
}
