// Not through the frame's face: this notice's chunk brings it, not the entry script.
import { Name, NamedText } from '../../frame/NamedText';
import { message } from '../../i18n';
import { displayTitle, type Book } from '../../store';
import { dismissReplacedChapter, useReplacedChapters } from '../../sync/account';
// Not through the account face: a lazy part that takes a name from it finds the name kept in the
// entry script, and these texts are fetched only with a notice.
import { syncNoticeText } from '../../account/syncNoticeTexts';
import { ChapterNotice, useNotedItems } from './ChapterNotice';

export interface ReplacedChapterNoticeProps {
  lang: string;
  book: Book;
  /** Shows the chapter with the side panel's versions, where the writer's own text was kept. */
  onOpenVersions(itemId: string): void;
}

/**
 * Tells the writer that a chapter of the open book now holds another device's text, and where
 * their own went: without it the editor's text simply changes under them.
 */
export function ReplacedChapterNotice({ lang, book, onOpenVersions }: ReplacedChapterNoticeProps) {
  const noted = useNotedItems(
    useReplacedChapters((state) => state.chapters),
    book,
  );
  const t = syncNoticeText(lang);
  return noted.map(({ entry, item }) => (
    <ChapterNotice
      key={item.id}
      lang={lang}
      text={
        <NamedText
          text={t.chapterReplaced}
          slot="{chapter}"
          name={<Name>{displayTitle(item, message(lang, 'untitled'))}</Name>}
        />
      }
      action={t.openVersions}
      onAction={() => {
        dismissReplacedChapter(entry);
        onOpenVersions(item.id);
      }}
      onClose={() => dismissReplacedChapter(entry)}
    />
  ));
}
