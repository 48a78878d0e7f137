import { Link2 } from 'lucide-react';
import type { ReactNode } from 'react';
import type { ToolbarCommand } from '../editor';
import { message, type MessageKey } from '../i18n';

const bubbleButtons: readonly { cmd: ToolbarCommand; label: MessageKey; face: ReactNode }[] = [
  { cmd: 'bold', label: 'bold', face: <b>B</b> },
  { cmd: 'italic', label: 'italic', face: <i>I</i> },
  { cmd: 'h2', label: 'h2', face: 'H' },
  { cmd: 'quote', label: 'quote', face: '“' },
  { cmd: 'link', label: 'link', face: <Link2 size={15} /> },
];

export interface BubbleToolbarProps {
  lang: string;
  at: { x: number; y: number };
  onCmd(cmd: ToolbarCommand): void;
}

/** The small toolbar over a selection, for when the formatting toolbar is hidden. */
export function BubbleToolbar({ lang, at, onCmd }: BubbleToolbarProps) {
  return (
    <div
      className="bubble"
      role="toolbar"
      style={{ left: at.x, top: at.y }}
      // Keeping the press from reaching the editor keeps its selection, which the command acts on.
      onMouseDown={(event) => event.preventDefault()}
    >
      {bubbleButtons.map(({ cmd, label, face }) => (
        <button key={cmd} type="button" aria-label={message(lang, label)} onClick={() => onCmd(cmd)}>
          {face}
        </button>
      ))}
    </div>
  );
}
