import { Trash } from 'lucide-react';
import { useState } from 'react';
import { message } from '../i18n';

export interface EmptyTrashButtonProps {
  lang: string;
  onConfirm(): void;
}

/** Emptying a trash cannot be undone, so it is the one command that asks first, in place. */
export function EmptyTrashButton({ lang, onConfirm }: EmptyTrashButtonProps) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button type="button" className="btn" onClick={() => setAsking(true)}>
        <Trash size={14} /> {message(lang, 'emptyTrash')}
      </button>
    );
  }
  return (
    <div className="ask">
      <span>{message(lang, 'emptyAsk')}</span>
      <button
        type="button"
        className="btn danger"
        onClick={() => {
          onConfirm();
          setAsking(false);
        }}
      >
        {message(lang, 'yesDelete')}
      </button>
      <button type="button" className="btn" onClick={() => setAsking(false)}>
        {message(lang, 'cancel')}
      </button>
    </div>
  );
}
