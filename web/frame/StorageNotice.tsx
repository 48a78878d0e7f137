import { message } from '../i18n';
import { dismissMergeNotice, dismissReopenedNotice, useLibrary, useStorageStatus } from '../store';
import { storageText } from './storageTexts';

/**
 * What went wrong with the library's storage, shown as soon as it happens on the screen the writer
 * is on: a database that another window holds up, a library that could not be read (it is read again), a failed save where no status line
 * says so, chapters that another window changed at the same time, and a page opened again after the
 * one before it stopped (until the writer has read it).
 */
export function StorageNotice({ lang, saveErrors = true }: { lang: string; saveErrors?: boolean }) {
  const loadFailed = useStorageStatus((status) => status.loadFailed);
  const waiting = useStorageStatus((status) => status.waiting);
  const conflictCopies = useStorageStatus((status) => status.conflictCopies);
  const reopened = useStorageStatus((status) => status.reopened);
  const saveError = useLibrary((state) => state.saveError);
  const t = storageText(lang);
  const lines: string[] = [];
  if (waiting) lines.push(t.waiting);
  if (loadFailed) lines.push(t.loadFailed);
  else if (saveError && saveErrors) lines.push(message(lang, 'saveFailed'));
  if (lines.length === 0 && conflictCopies === 0 && !reopened) return null;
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
      {conflictCopies > 0 && (
        <p>
          {t.conflictCopies}{' '}
          <button type="button" className="btn" onClick={dismissMergeNotice}>
            {t.dismiss}
          </button>
        </p>
      )}
    </div>
  );
}
