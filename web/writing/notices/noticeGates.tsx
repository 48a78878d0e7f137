import { isTrashed, useLibrary, useStorageStatus, type Book } from '../../store';
import { useReplacedChapters } from '../../sync/account';
import { useDriveTrashedChapters } from '../../sync/drive';
import { useNotedItems } from './ChapterNotice';
import { ConflictBanner, DriveTrashNotice, ReplacedChapterNotice, TrashedOpenNotice } from './laterParts';
import type { ReplacedChapterNoticeProps } from './ReplacedChapterNotice';
import type { TrashedOpenNoticeProps } from './TrashedOpenNotice';

// Each gate reads the store its notice reads and draws the notice only when it has something to
// show, so that a notice's code and texts are fetched only then. A gate asks what its notice asks;
// the notice itself decides what it draws.

export function ConflictGate({ lang }: { lang: string }) {
  const conflicted = useLibrary((state) =>
    Boolean(state.books.find((book) => book.id === state.activeBookId)?.syncConflict),
  );
  return conflicted ? <ConflictBanner lang={lang} /> : null;
}

export function ReplacedChapterGate(props: ReplacedChapterNoticeProps) {
  const noted = useNotedItems(
    useReplacedChapters((state) => state.chapters),
    props.book,
  );
  return noted.length > 0 ? <ReplacedChapterNotice {...props} /> : null;
}

export function DriveTrashGate({ lang, book }: { lang: string; book: Book }) {
  const noted = useNotedItems(
    useDriveTrashedChapters((state) => state.chapters),
    book,
  );
  return noted.some(({ item }) => isTrashed(item)) ? <DriveTrashNotice lang={lang} book={book} /> : null;
}

export function TrashedOpenGate(props: TrashedOpenNoticeProps) {
  const noted = useNotedItems(
    useStorageStatus((status) => status.trashedOpen),
    props.book,
  );
  return noted.some(({ item }) => isTrashed(item)) ? <TrashedOpenNotice {...props} /> : null;
}
