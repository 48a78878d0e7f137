import { Trash } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { message } from '../i18n';
import { landFocus } from './focusLanding';

export interface EmptyTrashButtonProps {
  lang: string;
  onConfirm(): void;
}

/**
 * Emptying a trash cannot be undone, so it is the one command that asks first, in place. The
 * question takes the keyboard focus (on its safe answer), Escape cancels it, and the focus comes
 * back to the button afterwards, or to the screen's main control when the trash is gone.
 */
export function EmptyTrashButton({ lang, onConfirm }: EmptyTrashButtonProps) {
  const [asking, setAsking] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (asking) cancelButton.current?.focus();
  }, [asking]);

  const answer = (confirmed: boolean) => {
    if (confirmed) onConfirm();
    setAsking(false);
    // Back to the button once it is drawn again; when the emptied trash takes it away too, the
    // screen's main control.
    landFocus(() => button.current);
  };

  if (!asking) {
    return (
      <button ref={button} type="button" className="btn" onClick={() => setAsking(true)}>
        <Trash size={14} /> {message(lang, 'emptyTrash')}
      </button>
    );
  }
  return (
    <div
      className="ask"
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        event.stopPropagation();
        answer(false);
      }}
    >
      <span>{message(lang, 'emptyAsk')}</span>
      <button type="button" className="btn danger" onClick={() => answer(true)}>
        {message(lang, 'yesDelete')}
      </button>
      <button ref={cancelButton} type="button" className="btn" onClick={() => answer(false)}>
        {message(lang, 'cancel')}
      </button>
    </div>
  );
}
