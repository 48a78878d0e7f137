import type { SyncStatus } from '../store';
import type { AccountIconProps } from './AccountIcon';

/** The Drive sync's status as the account icon reads it. */
export type DriveStatus = 'off' | 'needs-auth' | 'idle' | 'syncing' | 'offline' | 'error';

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

/**
 * The Drive sync's status for the frame. The Drive sync is not part of this build yet, so the library
 * is never connected; its status store takes this place when it arrives.
 */
export function useDriveStatus(): DriveStatus {
  return 'off';
}
