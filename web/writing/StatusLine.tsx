import { message } from '../i18n';
import { itemWords, useLibrary, type BookItem } from '../store';
import { formatNumber } from '../frame';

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
