import { Cloud, CloudOff, RefreshCw } from 'lucide-react';
import type { SyncStatus } from '../store';

export interface AccountIconProps {
  status: SyncStatus | 'syncing';
  signedIn: boolean;
}

/** The sync state at a glance: off, turning while a sync runs, or a plain cloud. */
export function AccountIcon({ status, signedIn }: AccountIconProps) {
  if (!signedIn) return <CloudOff />;
  if (status === 'syncing') return <RefreshCw className="spin" />;
  return <Cloud />;
}
