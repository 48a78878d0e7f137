import { Mic, MicOff } from 'lucide-react';
import { useEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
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

/**
 * Which ends of a toolbar that scrolls sideways hide buttons. The bar shows no scrollbar, so on a
 * narrow window it fades out at such an end instead: without a sign, the buttons beyond the edge
 * were simply not there for the writer.
 */
function useHiddenEnds() {
  const bar = useRef<HTMLDivElement>(null);
  const [ends, setEnds] = useState({ start: false, end: false });
  useEffect(() => {
    const element = bar.current;
    if (!element) return;
    const measure = () => {
      // In a right-to-left page the offset runs from 0 down to negative values.
      const scrolled = Math.abs(element.scrollLeft);
      const start = scrolled > 1;
      const end = scrolled + element.clientWidth < element.scrollWidth - 1;
      setEnds((old) => (old.start === start && old.end === end ? old : { start, end }));
    };
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    window.addEventListener('resize', measure);
    return () => {
      element.removeEventListener('scroll', measure);
      window.removeEventListener('resize', measure);
    };
  }, []);
  const className = ['toolbar', ends.start && 'more-start', ends.end && 'more-end'].filter(Boolean).join(' ');
  return { bar, className };
}

export function FormatToolbar({ lang, onCmd, dictating, onDictate, right }: FormatToolbarProps) {
  const dictateLabel = message(lang, 'dictate');
  const { bar, className } = useHiddenEnds();
  return (
    <div ref={bar} className={className} role="toolbar">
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
