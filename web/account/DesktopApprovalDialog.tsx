import { useState } from 'react';
import { message } from '../i18n';
import { flushSaves, useLibrary } from '../store';
import { apiFetch } from '../sync/account';
import { dropApprovalQuery, loopbackAddress, parseDesktopApproval } from './desktopApproval';
import { desktopSignInText } from './desktopSignInTexts';

export interface DesktopApprovalDialogProps {
  lang: string;
  onSignIn(): void;
}

/**
 * Where the approved browser goes; a seam so that tests can watch it. The page leaves on purpose,
 * so what it holds is written first: leaving with a write pending would ask the writer to confirm.
 */
export const approvalNavigation = {
  go(address: string): void {
    void flushSaves()
      .catch(() => undefined)
      .then(() => location.assign(address));
  },
};

/**
 * The web edition's answer to a desktop program that asked to be signed in: the page was opened
 * with the desktop's port, state and challenge in its address.
 */
export function DesktopApprovalDialog({ lang, onSignIn }: DesktopApprovalDialogProps) {
  const [approval] = useState(() => parseDesktopApproval(location.search));
  const [phase, setPhase] = useState<'ask' | 'done' | 'failed' | 'gone'>('ask');
  const user = useLibrary((state) => state.account);
  if (!approval || phase === 'gone') return null;
  const t = desktopSignInText(lang);

  const cancel = () => {
    dropApprovalQuery();
    setPhase('gone');
  };
  const approve = async () => {
    let code: unknown;
    try {
      code = (await apiFetch('/auth/desktop/code', { body: { challenge: approval.challenge } })).data.code;
    } catch {
      return; // no reply: nothing changes
    }
    if (typeof code !== 'string' || code === '') {
      setPhase('failed');
      return;
    }
    setPhase('done');
    dropApprovalQuery();
    approvalNavigation.go(loopbackAddress(approval, code));
  };

  return (
    <div className="modal-back">
      <div className="modal" role="dialog" aria-label={t.title}>
        <h2>{t.title}</h2>
        {phase === 'done' ? (
          <p className="muted">{t.done}</p>
        ) : user ? (
          <>
            <p className="muted">{t.ask}</p>
            <p>
              <b>{user.name}</b>
            </p>
            <button type="button" className="btn primary" onClick={() => void approve()}>
              {t.approve}
            </button>
            <button type="button" className="btn" onClick={cancel}>
              {t.cancel}
            </button>
            {phase === 'failed' && (
              <p className="failure" role="alert">
                {message(lang, 'failed')}
              </p>
            )}
          </>
        ) : (
          <>
            <p className="muted">{t.signInFirst}</p>
            <button type="button" className="btn primary" onClick={onSignIn}>
              {message(lang, 'signIn')}
            </button>
            <button type="button" className="btn" onClick={cancel}>
              {t.cancel}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
