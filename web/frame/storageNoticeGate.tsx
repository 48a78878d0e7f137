import { useLibrary, useStorageStatus } from '../store';
import { lazyPart } from './lazyPart';

// The notice and its texts in every language are a chunk of their own, fetched only once a notice
// is due: most starts never show one.
const LazyStorageNotice = lazyPart(
  () => import('./StorageNotice'),
  (module) => module.StorageNotice,
);

/**
 * The storage notice where a screen shows it: reads the storage status and the save state, and
 * draws the notice only when it has something to say.
 */
export function StorageNotice({ lang, saveErrors = true }: { lang: string; saveErrors?: boolean }) {
  const due = useStorageStatus(
    (status) => status.waiting || status.loadFailed || status.reopened || status.conflictCopies.length > 0,
  );
  const saveFailed = useLibrary((state) => state.saveError) && saveErrors;
  if (!due && !saveFailed) return null;
  return <LazyStorageNotice lang={lang} saveErrors={saveErrors} />;
}
