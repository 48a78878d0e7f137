import { message } from '../i18n';
import { displayTitle, liveItems, type Book } from '../store';

export interface ChapterListProps {
  book: Book;
  lang: string;
  onPick(): void;
  onOpen(itemId: string): void;
}

/**
 * The plain list of the book's live chapters that fills the sidebar until the contents tree with
 * parts, scenes, notes and its own trash takes this place.
 */
export function ChapterList({ book, lang, onPick, onOpen }: ChapterListProps) {
  const untitled = message(lang, 'untitled');
  const untitledScene = message(lang, 'untitledScene');
  return (
    <nav className="sidebar" aria-label={message(lang, 'contents')}>
      <div className="tree">
        {liveItems(book)
          .filter((item) => item.kind === 'chapter')
          .map((item) => (
            <button
              key={item.id}
              type="button"
              className={item.id === book.activeId ? 'row active' : 'row'}
              onClick={() => {
                onOpen(item.id);
                onPick();
              }}
            >
              {displayTitle(item, item.level === 2 ? untitledScene : untitled)}
            </button>
          ))}
      </div>
    </nav>
  );
}
