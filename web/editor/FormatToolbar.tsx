import { Mic, MicOff } from 'lucide-react';
import type { MouseEvent, ReactNode } from 'react';
import { message } from '../i18n';
import { type ToolbarCommand, toolbarButtons } from './toolbarButtons';

export interface FormatToolbarProps {
  /** Interface language, for tooltips and accessible names. */
  lang: string;
  onCmd: (cmd: ToolbarCommand) => void;
  dictating: boolean;
  onDictate: () => void;
  /** Placed at the end of the toolbar (the writing view's focus and typewriter toggles). */
  right?: ReactNode;
}

// A press on a button must not take focus or the selection from the editor.
const keepSelection = (event: MouseEvent) => event.preventDefault();

export function FormatToolbar({ lang, onCmd, dictating, onDictate, right }: FormatToolbarProps) {
  const dictateLabel = message(lang, 'dictate');
  return (
    <div className="toolbar" role="toolbar">
      {toolbarButtons.map((entry, index) => {
        if (entry === 'sep') return <span key={`sep-${index}`} className="sep" />;
        const label = message(lang, entry.label);
        const Icon = entry.icon;
        return (
          <button
            key={entry.cmd}
            type="button"
            className="icon"
            title={entry.hint ? `${label} (${entry.hint})` : label}
            aria-label={label}
            onMouseDown={keepSelection}
            onClick={() => onCmd(entry.cmd)}
          >
            <Icon aria-hidden="true" />
          </button>
        );
      })}
      <span className="sep" />
      <button
        type="button"
        className={dictating ? 'icon on rec' : 'icon'}
        aria-pressed={dictating}
        title={dictating ? message(lang, 'dictateStop') : `${dictateLabel} — ${message(lang, 'dictateHint')}`}
        aria-label={dictateLabel}
        onMouseDown={keepSelection}
        onClick={onDictate}
      >
        {dictating ? <MicOff aria-hidden="true" /> : <Mic aria-hidden="true" />}
      </button>
      <span className="sep" />
      {right}
    </div>
  );
}
