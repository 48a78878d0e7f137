import { message } from '../../i18n';
import {
  dismissTrashedOpenChapter,
  displayTitle,
  isTrashed,
  useLibrary,
  useStorageStatus,
  type Book,
} from '../../store';
import { ChapterNotice, useNotedItems } from './ChapterNotice';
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
  const restoreItem = useLibrary((state) => state.restoreItem);
  const t = trashedOpenText(lang);
  return noted
    .filter(({ item }) => isTrashed(item))
    .map(({ entry, item }) => (
      <ChapterNotice
        key={item.id}
        lang={lang}
        text={t.chapterTrashed.replace('{chapter}', displayTitle(item, message(lang, 'untitled')))}
        action={message(lang, 'untrash')}
        onAction={() => {
          dismissTrashedOpenChapter(entry);
          restoreItem(item.id);
          onRestored(item.id);
        }}
        onClose={() => dismissTrashedOpenChapter(entry)}
      />
    ));
}
