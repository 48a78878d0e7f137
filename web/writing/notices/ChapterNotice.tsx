import type { ReactNode } from 'react';
import { message } from '../../i18n';
import { useLibrary, type Book, type BookItem } from '../../store';

/** A chapter a sync noted for the writer, in the library of one owner. */
export interface NotedChapter {
  owner: string | null;
  bookId: string;
  itemId: string;
}

/**
 * The noted chapters of the open book, with their items: another library's notes, another book's
 * and those of chapters no longer there do not show.
 */
export function useNotedItems<T extends NotedChapter>(
  noted: readonly T[],
  book: Book,
): { entry: T; item: BookItem }[] {
  const owner = useLibrary((state) => state.owner);
  return noted.flatMap((entry) => {
    if (entry.owner !== owner || entry.bookId !== book.id) return [];
    const item = book.items.find((candidate) => candidate.id === entry.itemId);
    return item ? [{ entry, item }] : [];
  });
}

export interface ChapterNoticeProps {
  lang: string;
  /** What happened to the chapter, with its title in it. */
  text: ReactNode;
  /** The button that leads to where the writer's text went. */
  action: string;
  onAction(): void;
  onClose(): void;
}

/** One notice about one chapter that a sync changed from outside, with the way to its text. */
export function ChapterNotice({ lang, text, action, onAction, onClose }: ChapterNoticeProps) {
  return (
    <div className="card" role="status">
      <span>{text}</span>
      <button type="button" className="btn" onClick={onAction}>
        {action}
      </button>
      <button type="button" className="btn" onClick={onClose}>
        {message(lang, 'close')}
      </button>
    </div>
  );
}
