import { useEffect, useRef, useState } from 'react';
import { HardDrive, RefreshCw } from 'lucide-react';
import { message, type MessageKey } from '../../i18n';
import { driveCardText } from './driveCardTexts';
import { unsentDriveBooks, useDriveStatus, type DriveStatus } from './driveState';
import { useUnsentBookLines } from '../unsentBookTexts';
// Through the engine's face, so that the card's chunk shares the one chunk the start fetches.
import { connectDrive, disconnectDrive, runDriveSync } from './engine';

const statusKeys: Record<Exclude<DriveStatus, 'off'>, MessageKey> = {
  'needs-auth': 'driveNeedsAuth',
  syncing: 'syncing',
  error: 'syncError',
  offline: 'syncOffline',
  idle: 'syncIdle',
};

function timeOfDay(time: number, lang: string): string {
  try {
    return new Date(time).toLocaleTimeString(lang);
  } catch {
    return new Date(time).toLocaleTimeString();
  }
}

/** The Drive card of the account dialog: the connection, its status, and its three commands. */
export function DriveCard({ lang }: { lang: string }) {
  const status = useDriveStatus((state) => state.status);
  const email = useDriveStatus((state) => state.email);
  const last = useDriveStatus((state) => state.last);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const connected = status !== 'off';
  // Named through every pass until it goes: a status alone would say "Sync failed" only between passes.
  const unsent = useUnsentBookLines(lang, 'drive', unsentDriveBooks, connected);
  const cardRef = useRef<HTMLDivElement>(null);

  // A button that the engine disabled while it had the focus would drop the focus on the page body,
  // out of the dialog that holds the card: Escape and Tab would then reach the page behind it. So the
  // pressed button stays focusable while its work runs, marked busy, and a press then does nothing.
  const held = busy || undefined;

  // Connecting, reconnecting or disconnecting swaps the card's buttons, taking away the one the
  // writer pressed; the focus goes to the first button of the card as it now is rather than to the
  // page body.
  const buttons = !connected ? 'connect' : status === 'needs-auth' ? 'reconnect' : 'connected';
  const pressedAmong = useRef<typeof buttons | null>(null);
  useEffect(() => {
    const pressed = pressedAmong.current;
    if (pressed === null || pressed === buttons) return;
    pressedAmong.current = null;
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    cardRef.current?.querySelector<HTMLElement>('button')?.focus();
  }, [buttons]);

  const connect = async () => {
    if (busy) return;
    pressedAmong.current = buttons;
    setBusy(true);
    setError('');
    try {
      await connectDrive();
    } catch {
      pressedAmong.current = null;
      setError(message(lang, 'driveFail'));
    } finally {
      setBusy(false);
    }
  };

  // The card keeps showing the connection until the shell has removed the stored sign-in: a failure
  // leaves it connected, as the token file is, and says so.
  const disconnect = async () => {
    if (busy) return;
    pressedAmong.current = buttons;
    setBusy(true);
    setError('');
    try {
      await disconnectDrive();
    } catch {
      pressedAmong.current = null;
      setError(driveCardText(lang).disconnectFailed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="card" ref={cardRef}>
      <div className="kv">
        <span>
          <HardDrive size={14} /> {message(lang, 'driveTitle')}
        </span>
        <span className={`dot ${status === 'needs-auth' ? 'error' : status}`}>
          {message(lang, connected ? statusKeys[status] : 'driveOff')}
        </span>
      </div>
      {!connected && <p className="muted">{message(lang, 'driveIntro')}</p>}
      {connected && email && <p className="muted">{email}</p>}
      {connected && last !== null && (
        <p className="muted">
          {message(lang, 'lastSync')}: {timeOfDay(last, lang)}
        </p>
      )}
      {unsent.map((line) => (
        <p key={line} className="muted" role="status">
          {line}
        </p>
      ))}
      {(!connected || status === 'needs-auth') && (
        <button type="button" className="btn primary" aria-disabled={held} onClick={() => void connect()}>
          {message(lang, connected ? 'driveReconnect' : 'driveConnect')}
        </button>
      )}
      {connected && status !== 'needs-auth' && (
        <button type="button" className="btn" onClick={() => void runDriveSync()}>
          <RefreshCw size={14} /> {message(lang, 'driveSyncNow')}
        </button>
      )}
      {connected && (
        <>
          <button type="button" className="btn" aria-disabled={held} onClick={() => void disconnect()}>
            {message(lang, 'driveDisconnect')}
          </button>
          <p className="muted">{message(lang, 'driveKept')}</p>
        </>
      )}
      {error !== '' && (
        <p className="failure" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
