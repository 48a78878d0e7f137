import { Download, ExternalLink } from 'lucide-react';
import { useState } from 'react';
import { message, type MessageKey } from '../../i18n';
import { activeBook, isNoteOrPlan, isTrashed, useLibrary, type Book } from '../../store';
import { publishText, type PublishTexts } from './publishTexts';
import type { ExportFormat, ExportMode } from './sections';

export interface ExportPanelProps {
  /** The interface language. */
  lang: string;
}

const formats: readonly { format: ExportFormat; text: keyof PublishTexts }[] = [
  { format: 'docx', text: 'word' },
  { format: 'epub', text: 'epub' },
  { format: 'pdf', text: 'pdf' },
  { format: 'md', text: 'markdown' },
];

const modes: readonly { mode: ExportMode; label: MessageKey }[] = [
  { mode: 'book', label: 'exportBook' },
  { mode: 'with', label: 'exportWithNotes' },
  { mode: 'notes', label: 'exportNotesOnly' },
];

const hasNotes = (book: Book) => book.items.some((item) => !isTrashed(item) && isNoteOrPlan(item));

/** The publish tab's export half: the notes-mode choice, the four export buttons and publishing advice. */
export function ExportPanel({ lang }: ExportPanelProps) {
  const book = useLibrary(activeBook);
  const [busy, setBusy] = useState(false);
  // What the last export's failure was: a file that could not be made, or one the shell could not save.
  const [failed, setFailed] = useState<'error' | 'notSaved' | null>(null);
  const [mode, setMode] = useState<ExportMode>('book');
  if (book === undefined) return null;

  const texts = publishText(lang);
  const withNotes = hasNotes(book);
  const run = async (format: ExportFormat) => {
    if (busy) return;
    setBusy(true);
    setFailed(null);
    try {
      // The module (marked, DOMPurify, the writers) loads on the first press only.
      const { exportBook } = await import('./exportBook');
      await exportBook(book, format, withNotes ? mode : 'book', message(lang, 'notes'));
    } catch (error) {
      // The library is never touched by an export, so the draft is safe whatever failed. The error
      // is known by its name: its class lives in the export module, which loads on the first press.
      setFailed(error instanceof Error && error.name === 'DownloadNotSaved' ? 'notSaved' : 'error');
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <h3>{texts.title}</h3>
      <p className="muted">{texts.intro}</p>
      {withNotes && (
        <div className="seg" role="radiogroup" aria-label={message(lang, 'notes')}>
          {modes.map((entry) => (
            <button
              key={entry.mode}
              type="button"
              role="radio"
              aria-checked={mode === entry.mode}
              className={mode === entry.mode ? 'on' : undefined}
              onClick={() => setMode(entry.mode)}
            >
              {message(lang, entry.label)}
            </button>
          ))}
        </div>
      )}
      <div className="export-formats">
        {formats.map((entry) => (
          <button
            key={entry.format}
            type="button"
            className="btn"
            data-format={entry.format}
            // Held rather than disabled while an export runs: a button disabled under the focus
            // drops it on the page body, and the writer's next key would start from the top of the
            // page instead of where they acted.
            aria-disabled={busy || undefined}
            onClick={() => void run(entry.format)}
          >
            <Download size={16} aria-hidden /> {texts[entry.text]}
          </button>
        ))}
      </div>
      <p className="muted">{texts.pdfNote}</p>
      {failed && (
        <p className="failure" role="alert">
          {texts[failed]}
        </p>
      )}
      <h3>{texts.channels}</h3>
      <p className="muted">{texts.channelNote}</p>
      <p className="muted">{texts.note}</p>
      <a className="btn" href={texts.guideUrl} target="_blank" rel="noreferrer">
        {texts.guide} <ExternalLink size={14} aria-hidden />
      </a>
    </>
  );
}
