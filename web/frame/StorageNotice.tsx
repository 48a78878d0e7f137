import { message } from '../i18n';
import {
  displayTitle,
  dismissMergeNotice,
  dismissReopenedNotice,
  useLibrary,
  useStorageStatus,
  type CopiedChapter,
} from '../store';
import { storageText } from './storageTexts';
import { waitingText } from './waitingTexts';

/**
 * The titles of the chapters that conflict copies were made of, each once, as they now read. Read
 * as one string, so that the notice draws again when a title changes, not on every keystroke.
 */
function useCopiedTitles(copies: readonly CopiedChapter[], lang: string): string[] {
  const joined = useLibrary((state) => {
    if (copies.length === 0) return '';
    const untitled = message(lang, 'untitled');
    const titles = copies.map((copy) => {
      const book = state.books.find((candidate) => candidate.id === copy.bookId);
      const item = book?.items.find((candidate) => candidate.id === copy.itemId);
      return item ? displayTitle(item, untitled) : untitled;
    });
    return [...new Set(titles)].join('\n');
  });
  return joined === '' ? [] : joined.split('\n');
}

/**
 * What went wrong with the library's storage, shown as soon as it happens on the screen the writer
 * is on: a database that another window holds up, a library that could not be read (it is read again), a failed save where no status line
 * says so, chapters whose same words another window changed at the same time, with where each
 * window's text was kept, and a page opened again after the one before it stopped (until the writer
 * has read it).
 */
export function StorageNotice({ lang, saveErrors = true }: { lang: string; saveErrors?: boolean }) {
  const loadFailed = useStorageStatus((status) => status.loadFailed);
  const waiting = useStorageStatus((status) => status.waiting);
  const conflictCopies = useStorageStatus((status) => status.conflictCopies);
  const reopened = useStorageStatus((status) => status.reopened);
  const saveError = useLibrary((state) => state.saveError);
  const copiedTitles = useCopiedTitles(conflictCopies, lang);
  const t = storageText(lang);
  const lines: string[] = [];
  if (waiting) lines.push(waitingText(lang));
  if (loadFailed) lines.push(t.loadFailed);
  else if (saveError && saveErrors) lines.push(message(lang, 'saveFailed'));
  if (lines.length === 0 && conflictCopies.length === 0 && !reopened) return null;
  return (
    <div className="storage-notice" role="alert">
      {lines.map((line) => (
        <p key={line}>{line}</p>
      ))}
      {reopened && (
        <p className="reopened">
          {t.reopened}{' '}
          <button type="button" className="btn" onClick={dismissReopenedNotice}>
            {t.dismiss}
          </button>
        </p>
      )}
      {conflictCopies.length > 0 && (
        <p>
          {t.conflictCopies.replace(
            '{chapters}',
            copiedTitles.map((title) => t.quoted.replace('{title}', title)).join(', '),
          )}{' '}
          <button type="button" className="btn" onClick={dismissMergeNotice}>
            {t.dismiss}
          </button>
        </p>
      )}
    </div>
  );
}
