import { message } from '../i18n';
import { dismissReopenedNotice, useLibrary, useStorageStatus } from '../store';
import { lazyPart } from './lazyPart';
import { storageText } from './storageTexts';
import { waitingText } from './waitingTexts';

// A merge that had to make conflict copies is rare: its notice and its texts in nine languages
// arrive with the first such merge, not with the entry script.
const ConflictCopiesNote = lazyPart(
  () => import('./ConflictCopiesNote'),
  (module) => module.ConflictCopiesNote,
);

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
      {conflictCopies.length > 0 && <ConflictCopiesNote lang={lang} copies={conflictCopies} />}
    </div>
  );
}
