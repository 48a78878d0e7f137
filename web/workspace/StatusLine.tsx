import { message } from '../i18n';
import { itemWords, useLibrary, type BookItem } from '../store';

/**
 * The chapter's word count and the save state at the foot of the editor. The state comes straight
 * from the save queue's flags, so "Saved" is only shown once the write that followed the last change
 * has landed, and a failed write stays visible until a later one succeeds.
 */
export function StatusLine({ chapter, lang }: { chapter: BookItem; lang: string }) {
  const saving = useLibrary((state) => state.saving);
  const saveError = useLibrary((state) => state.saveError);
  const state = saveError ? 'saveFailed' : saving ? 'saving' : 'saved';
  return (
    <div className="status" data-state={state}>
      {formatNumber(itemWords(chapter), lang)} {message(lang, 'words')} · {message(lang, state)}
    </div>
  );
}

// Building a number format is far dearer than using one, and the status line formats on every
// keystroke.
const formats = new Map<string, Intl.NumberFormat | null>();

export function formatNumber(value: number, lang: string): string {
  let format = formats.get(lang);
  if (format === undefined) {
    try {
      format = new Intl.NumberFormat(lang);
    } catch {
      format = null;
    }
    formats.set(lang, format);
  }
  return format ? format.format(value) : String(value);
}
