import type { SyncStatus } from '../store';
import { useDriveStatus as useDriveState, type DriveStatus } from '../sync/drive';
import type { AccountIconProps } from './AccountIcon';

export type { DriveStatus };

/**
 * The writing view's account icon: it turns while either sync runs, and counts as signed in with an
 * account or with a Drive connection. (The library page's icon looks at the account alone.)
 */
export function writingAccountIcon(
  sync: SyncStatus,
  signedIn: boolean,
  drive: DriveStatus,
): AccountIconProps {
  return { status: drive === 'syncing' ? 'syncing' : sync, signedIn: signedIn || drive !== 'off' };
}

/** The Drive sync's status for the frame. */
export function useDriveStatus(): DriveStatus {
  return useDriveState((state) => state.status);
}
