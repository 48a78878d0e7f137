import { message } from '../../i18n';
import { displayTitle, isTrashed, useLibrary, type Book } from '../../store';
import { dismissDriveTrashedChapter, useDriveTrashedChapters } from '../../sync/drive';
import { ChapterNotice, useNotedItems } from './ChapterNotice';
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
  const restoreItem = useLibrary((state) => state.restoreItem);
  const t = driveTrashText(lang);
  return noted
    .filter(({ item }) => isTrashed(item))
    .map(({ entry, item }) => (
      <ChapterNotice
        key={item.id}
        lang={lang}
        text={t.chapterTrashed.replace('{chapter}', displayTitle(item, message(lang, 'untitled')))}
        action={message(lang, 'untrash')}
        onAction={() => {
          dismissDriveTrashedChapter(entry);
          restoreItem(item.id);
        }}
        onClose={() => dismissDriveTrashedChapter(entry)}
      />
    ));
}
