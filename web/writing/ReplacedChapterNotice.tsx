import { message } from '../i18n';
import { displayTitle, useLibrary, type Book } from '../store';
import { dismissReplacedChapter, useReplacedChapters } from '../sync/account';
import { syncNoticeText } from '../account';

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
  const owner = useLibrary((state) => state.owner);
  const chapters = useReplacedChapters((state) => state.chapters);
  const t = syncNoticeText(lang);
  return chapters.map((entry) => {
    if (entry.owner !== owner || entry.bookId !== book.id) return null;
    const item = book.items.find((candidate) => candidate.id === entry.itemId);
    if (!item) return null;
    const title = displayTitle(item, message(lang, 'untitled'));
    return (
      <div className="card" role="status" key={entry.itemId}>
        <span>{t.chapterReplaced.replace('{chapter}', title)}</span>
        <button
          type="button"
          className="btn"
          onClick={() => {
            dismissReplacedChapter(entry);
            onOpenVersions(item.id);
          }}
        >
          {t.openVersions}
        </button>
        <button type="button" className="btn" onClick={() => dismissReplacedChapter(entry)}>
          {message(lang, 'close')}
        </button>
      </div>
    );
  });
}
