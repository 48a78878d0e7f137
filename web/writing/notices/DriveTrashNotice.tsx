import type { Book } from '../../store';
import { dismissDriveTrashedChapter, useDriveTrashedChapters } from '../../sync/drive';
import { useNotedItems } from './ChapterNotice';
import { TrashedChapterNotices } from './TrashedChapterNotices';
import { driveTrashText } from './driveTrashTexts';

export interface DriveTrashNoticeProps {
  lang: string;
  book: Book;
}

/**
 * Tells the writer which chapters of the open book the Drive sync moved to the trash, and why: the
 * chapter leaves the contents by itself, and its text is only safe if the writer knows where it is.
 * A notice goes once its chapter is out of the trash.
 */
export function DriveTrashNotice({ lang, book }: DriveTrashNoticeProps) {
  const noted = useNotedItems(
    useDriveTrashedChapters((state) => state.chapters),
    book,
  );
  return (
    <TrashedChapterNotices
      lang={lang}
      noted={noted}
      text={driveTrashText(lang).chapterTrashed}
      dismiss={dismissDriveTrashedChapter}
    />
  );
}
