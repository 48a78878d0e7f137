import { Cloud, Copy, KeyRound, LifeBuoy, LogOut, RefreshCw, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { isRtlUiLanguage, message, type MessageKey } from '../i18n';
import { useLibrary } from '../store';
import {
  apiFetch,
  desktopSignIn,
  isDesktop,
  loadMe,
  runAccountSync,
  signOutAccount,
  SignOutUnreached,
  StoredTokenKept,
  type ApiData,
} from '../sync/account';
import { DriveCard } from './driveCardPart';
import { desktopSignInText, syncStatusKey } from './desktopSignInTexts';
import { GoogleSignInButton } from './GoogleSignInButton';
import { syncNoticeText } from './syncNoticeTexts';
import { focusableIn, useModalFocus } from '../frame';
import { accountDialogText } from './accountDialogTexts';
import { useUnsentAccountLines } from './accountStatus';

export type AccountScreen = 'home' | 'create' | 'recover' | 'code';

export interface AccountDialogProps {
  lang: string;
  onClose(): void;
}

type PasskeyLibrary = typeof import('@simplewebauthn/browser');

// The passkey library is loaded the first time a passkey is used, never with the page.
let passkeyLibrary: Promise<PasskeyLibrary> | undefined;
function loadPasskeys(): Promise<PasskeyLibrary> {
  passkeyLibrary ??= import('@simplewebauthn/browser').catch((error: unknown) => {
    passkeyLibrary = undefined;
    throw error;
  });
  return passkeyLibrary;
}

/** A step of a sign-in that the service did not accept. */
class Refused extends Error {}

async function post(path: string, body: unknown): Promise<ApiData> {
  const reply = await apiFetch(path, { method: 'POST', body });
  if (reply.status !== 200) throw new Refused(path);
  return reply.data;
}

function localTime(time: number, lang: string): string {
  try {
    return new Date(time).toLocaleTimeString(lang);
  } catch {
    return new Date(time).toLocaleTimeString();
  }
}

/** Sign-in, the account sync's status, a pass by hand, sign-out, and the Drive card. */
export function AccountDialog({ lang, onClose }: AccountDialogProps) {
  const user = useLibrary((state) => state.account);
  const sync = useLibrary((state) => state.sync);
  const unsent = useUnsentAccountLines(lang);
  const [screen, setScreen] = useState<AccountScreen>('home');
  const [name, setName] = useState('');
  const [recovery, setRecovery] = useState('');
  const [code, setCode] = useState('');
  const [saved, setSaved] = useState(false);
  const [copied, setCopied] = useState(false);
  const [note, setNote] = useState('');
  // A note that says something the writer asked for did not happen is drawn as a failure.
  const [noteFailed, setNoteFailed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const [googleLinked, setGoogleLinked] = useState(false);
  const desktop = isDesktop();
  const t = desktopSignInText(lang);
  const tell = (text: string, failure = false) => {
    setNote(text);
    setNoteFailed(failure);
  };
  const say = (key: MessageKey, failure = false) => tell(message(lang, key), failure);
  const userId = user?.id ?? null;
  const held = busy || undefined;

  useEffect(() => {
    if (userId === null) return;
    let current = true;
    apiFetch('/me').then(
      (reply) => {
        if (current && typeof reply.data.google === 'boolean') setGoogleLinked(reply.data.google);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [userId]);

  // The pressed button stays focusable while the action runs (a button disabled under the focus
  // drops it on the page body, out of the dialog), so a press meanwhile is turned away here.
  const guarded = async (action: () => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    tell('');
    try {
      await action();
    } catch (error) {
      const name = (error as { name?: unknown } | null)?.name;
      // The writer dismissed the browser's passkey prompt: nothing to say.
      if (name !== 'NotAllowedError' && name !== 'AbortError') {
        say(typeof PublicKeyCredential === 'undefined' ? 'passkeyUnsupported' : 'failed', true);
      }
    } finally {
      setBusy(false);
    }
  };

  const showCode = (data: ApiData) => {
    setCode(typeof data.recoveryCode === 'string' ? data.recoveryCode : '');
    setSaved(false);
    setCopied(false);
    setScreen('code');
  };

  const signInOnDesktop = () =>
    guarded(async () => {
      tell(t.waiting);
      await desktopSignIn();
      tell('');
      await loadMe();
    });

  const signInWithPasskey = () =>
    guarded(async () => {
      const { startAuthentication } = await loadPasskeys();
      const options = await post('/auth/login/options', {});
      const response = await startAuthentication({ optionsJSON: options as never });
      await post('/auth/login/verify', { response });
      await loadMe();
      onClose();
    });

  const createAccount = () =>
    guarded(async () => {
      const { startRegistration } = await loadPasskeys();
      const options = await post('/auth/register/options', { name: name.trim() });
      const response = await startRegistration({ optionsJSON: options as never });
      showCode(await post('/auth/register/verify', { response }));
      await loadMe();
    });

  const recover = () =>
    guarded(async () => {
      const reply = await apiFetch('/auth/recover', { method: 'POST', body: { code: recovery } });
      if (reply.status === 429) say('tooMany', true);
      else if (reply.status === 200) {
        showCode(reply.data);
        await loadMe();
      } else say('wrongCode', true);
    });

  const addPasskey = () =>
    guarded(async () => {
      const { startRegistration } = await loadPasskeys();
      const options = await post('/auth/passkey/options', {});
      const response = await startRegistration({ optionsJSON: options as never });
      await post('/auth/passkey/verify', { response });
      say('passkeyAdded');
    });

  const googleAnswer = async (data: ApiData) => {
    if (typeof data.recoveryCode === 'string' && data.recoveryCode !== '') showCode(data);
    else if (data.linked === true) {
      say('googleLinked');
      setGoogleLinked(true);
    }
    await loadMe();
  };

  // The desktop's token file may be locked by another program for a while, and the sign-out waits
  // for it: the button stays pressed meanwhile, so a second press does not queue a second wait. It
  // keeps the focus all the while, so that Escape and Tab still act in the dialog.
  const signOut = async () => {
    if (signingOut) return;
    tell('');
    setSigningOut(true);
    try {
      await signOutAccount();
    } catch (error) {
      // Still signed in: the dialog stays open and says why, so the writer can try again.
      if (error instanceof SignOutUnreached) tell(syncNoticeText(lang).signOutUnreached, true);
      else if (error instanceof StoredTokenKept) tell(syncNoticeText(lang).signOutTokenKept, true);
      return;
    } finally {
      setSigningOut(false);
    }
    onClose();
  };

  const copyCode = async () => {
    try {
      await navigator.clipboard.writeText(code);
    } catch {
      // A refused clipboard changes nothing: the code stays on show to be written down.
    }
    setCopied(true);
  };

  const onCode = screen === 'code';
  const dialogRef = useRef<HTMLDivElement>(null);
  // Escape is one more way out, so like the backdrop it leaves the recovery code's screen alone.
  const onKeyDown = useModalFocus(dialogRef, () => {
    if (!onCode) onClose();
  });

  // A press that changes the dialog's view takes away the control that had the focus, and the
  // engine drops the focus on the page body, outside the dialog. It goes into the new view instead:
  // to its field, back home to the button that led away from it, else to its first control.
  const view: AccountScreen | 'account' = onCode ? 'code' : user ? 'account' : screen;
  const shownView = useRef(view);
  const viewButtons = useRef<Partial<Record<AccountScreen, HTMLButtonElement | null>>>({});
  useEffect(() => {
    const left = shownView.current;
    shownView.current = view;
    const root = dialogRef.current;
    if (left === view || !root) return;
    const control =
      (view === 'home' && left !== 'account' ? viewButtons.current[left] : null) ??
      root.querySelector<HTMLElement>('input.field') ??
      focusableIn(root).find((element) => !element.closest('.modal-head'));
    control?.focus();
  }, [view]);

  const back = accountDialogText(lang).back;
  // Back points the way the writer came from, which is to the right in a right-to-left interface.
  // The arrow is a glyph, and arrows are not mirrored by the text's direction, so each direction
  // names its own.
  const backHome = (
    <button type="button" className="btn" title={back} aria-label={back} onClick={() => setScreen('home')}>
      {isRtlUiLanguage(lang) ? '→' : '←'}
    </button>
  );
  return (
    <div
      className="modal-back"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && !onCode) onClose();
      }}
    >
      <div
        ref={dialogRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-label={message(lang, 'account')}
        onKeyDown={onKeyDown}
      >
        <div className="modal-head">
          <h2>{message(lang, onCode ? 'recoveryTitle' : 'account')}</h2>
          {!onCode && (
            <button type="button" className="icon" aria-label={message(lang, 'close')} onClick={onClose}>
              <X />
            </button>
          )}
        </div>

        {onCode && (
          <>
            <p className="muted">{message(lang, 'recoveryText')}</p>
            <div className="codebox">{code}</div>
            <button type="button" className="btn" onClick={() => void copyCode()}>
              <Copy size={14} /> {message(lang, copied ? 'copied' : 'copy')}
            </button>
            <label className="check">
              <input type="checkbox" checked={saved} onChange={(event) => setSaved(event.target.checked)} />
              {message(lang, 'recoverySaved')}
            </label>
            <button type="button" className="btn primary" disabled={!saved} onClick={onClose}>
              {message(lang, 'close')}
            </button>
          </>
        )}

        {!onCode && user && (
          <>
            <div className="card">
              <div>{user.name}</div>
              <span className={`dot ${sync.status}`}>{message(lang, syncStatusKey(sync.status))}</span>
              {sync.last !== null && (
                <p className="muted">
                  {message(lang, 'lastSync')}: {localTime(sync.last, lang)}
                </p>
              )}
              {unsent.map((line) => (
                <p key={line} className="muted" role="status">
                  {line}
                </p>
              ))}
            </div>
            <button type="button" className="btn" disabled={busy} onClick={() => void runAccountSync()}>
              <RefreshCw size={14} /> {message(lang, 'syncNow')}
            </button>
            {!desktop && (
              <button type="button" className="btn" aria-disabled={held} onClick={() => void addPasskey()}>
                <KeyRound size={14} /> {message(lang, 'addPasskey')}
              </button>
            )}
            {!desktop && !googleLinked && (
              <GoogleSignInButton lang={lang} onDone={(d) => void googleAnswer(d)} />
            )}
            <button
              type="button"
              className="btn"
              aria-disabled={signingOut || undefined}
              onClick={() => void signOut()}
            >
              <LogOut size={14} /> {message(lang, 'signOut')}
            </button>
          </>
        )}

        {screen === 'home' && !user && desktop && (
          <>
            <p className="muted">{t.browser}</p>
            <button
              type="button"
              className="btn primary"
              aria-disabled={held}
              onClick={() => void signInOnDesktop()}
            >
              <KeyRound size={14} /> {message(lang, 'signIn')}
            </button>
          </>
        )}

        {screen === 'home' && !user && !desktop && (
          <>
            <p className="muted">{message(lang, 'accountIntro')}</p>
            <button
              type="button"
              className="btn primary"
              aria-disabled={held}
              onClick={() => void signInWithPasskey()}
            >
              <KeyRound size={14} /> {message(lang, 'signIn')}
            </button>
            <button
              ref={(button) => void (viewButtons.current.create = button)}
              type="button"
              className="btn"
              onClick={() => setScreen('create')}
            >
              <Cloud size={14} /> {message(lang, 'createAccount')}
            </button>
            <button
              ref={(button) => void (viewButtons.current.recover = button)}
              type="button"
              className="btn"
              onClick={() => setScreen('recover')}
            >
              <LifeBuoy size={14} /> {message(lang, 'recoverWith')}
            </button>
            <GoogleSignInButton lang={lang} onDone={(d) => void googleAnswer(d)} />
          </>
        )}

        {screen === 'create' && !user && (
          <>
            <input
              className="field"
              placeholder={message(lang, 'yourName')}
              maxLength={60}
              value={name}
              onChange={(event) => setName(event.target.value)}
            />
            <button
              type="button"
              className="btn primary"
              aria-disabled={held}
              onClick={() => void createAccount()}
            >
              {message(lang, 'createAccount')}
            </button>
            {backHome}
          </>
        )}

        {screen === 'recover' && !user && (
          <>
            <input
              className="field mono"
              placeholder="XXXXX-XXXXX-XXXXX-XXXXX"
              maxLength={40}
              value={recovery}
              onChange={(event) => setRecovery(event.target.value)}
            />
            <button
              type="button"
              className="btn primary"
              disabled={recovery.trim().length < 10}
              aria-disabled={held}
              onClick={() => void recover()}
            >
              {message(lang, 'recoverWith')}
            </button>
            {backHome}
          </>
        )}

        {note && (
          <p className={noteFailed ? 'failure' : 'muted'} role="alert">
            {note}
          </p>
        )}

        {screen === 'home' && <DriveCard lang={lang} />}
      </div>
    </div>
  );
}
