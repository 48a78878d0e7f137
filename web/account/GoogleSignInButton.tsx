import { useEffect, useRef, useState } from 'react';
import { message } from '../i18n';
import { apiFetch, type ApiData } from '../sync/account';
import { GOOGLE_WEB_CLIENT_ID, loadGoogleIdentity } from '../sync/drive';

export interface GoogleSignInButtonProps {
  lang: string;
  onDone(data: ApiData): void;
}

interface GoogleIdentity {
  initialize(config: {
    client_id: string;
    ux_mode: 'popup';
    callback: (answer: { credential?: string }) => void;
  }): void;
  renderButton(
    host: HTMLElement,
    options: { theme: string; size: string; text: string; shape: string; locale: string },
  ): void;
}

function googleIdentity(): GoogleIdentity | undefined {
  return (globalThis as { google?: { accounts?: { id?: GoogleIdentity } } }).google?.accounts?.id;
}

/** Google's own sign-in button (web edition): its ID token signs in to, or links, the account. */
export function GoogleSignInButton({ lang, onDone }: GoogleSignInButtonProps) {
  const host = useRef<HTMLDivElement>(null);
  const [note, setNote] = useState('');
  // The callback outlives renders; it must call the newest `onDone`.
  const done = useRef(onDone);
  useEffect(() => {
    done.current = onDone;
  }, [onDone]);

  useEffect(() => {
    let shown = true;
    const answer = async (reply: { credential?: string }) => {
      if (!reply?.credential) return;
      setNote('');
      let result;
      try {
        result = await apiFetch('/auth/google', { body: { credential: reply.credential } });
      } catch {
        return; // no reply: nothing is shown
      }
      if (result.status === 200) done.current(result.data);
      else setNote(message(lang, result.status === 409 ? 'googleElsewhere' : 'googleFail'));
    };
    loadGoogleIdentity().then(
      () => {
        const identity = googleIdentity();
        if (!shown || !host.current) return;
        if (!identity) {
          setNote(message(lang, 'googleFail'));
          return;
        }
        identity.initialize({
          client_id: GOOGLE_WEB_CLIENT_ID,
          ux_mode: 'popup',
          callback: (a) => void answer(a),
        });
        identity.renderButton(host.current, {
          theme: 'outline',
          size: 'large',
          text: 'continue_with',
          shape: 'pill',
          locale: lang,
        });
      },
      () => {
        if (shown) setNote(message(lang, 'googleFail'));
      },
    );
    return () => {
      shown = false;
    };
  }, [lang]);

  return (
    <div className="google-signin">
      <div ref={host} />
      {note && (
        <p className="failure" role="alert">
          {note}
        </p>
      )}
    </div>
  );
}
