import { dismissTrashedOpenChapter, useStorageStatus, type Book } from '../../store';
import { useNotedItems } from './ChapterNotice';
import { TrashedChapterNotices } from './TrashedChapterNotices';
import { trashedOpenText } from './trashedOpenTexts';

export interface TrashedOpenNoticeProps {
  lang: string;
  book: Book;
  /** Opens the chapter once it is back out of the trash. */
  onRestored(itemId: string): void;
}

/**
 * Tells the writer that the chapter they were in went to the trash in another window: the view now
 * shows another chapter, and the words typed in that one are only safe if the writer knows where
 * they are. The trash is what lasts; the notice goes once its chapter is out of it.
 */
export function TrashedOpenNotice({ lang, book, onRestored }: TrashedOpenNoticeProps) {
  const noted = useNotedItems(
    useStorageStatus((status) => status.trashedOpen),
    book,
  );
  return (
    <TrashedChapterNotices
      lang={lang}
      noted={noted}
      text={trashedOpenText(lang).chapterTrashed}
      dismiss={dismissTrashedOpenChapter}
      onRestored={onRestored}
    />
  );
}
