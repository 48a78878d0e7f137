import { ChevronLeft, ChevronRight } from 'lucide-react';
import { message } from '../i18n';
import type { Book, BookItem } from '../store';
import { chapterNavTargets } from './writingModel';

export interface ChapterNavProps {
  lang: string;
  book: Book;
  chapter: BookItem;
  onGo(itemId: string): void;
}

/** Previous and next chapter arrows; absent when the open chapter has no neighbour at all. */
export function ChapterNav({ lang, book, chapter, onGo }: ChapterNavProps) {
  const { prev, next } = chapterNavTargets(book, chapter);
  if (!prev && !next) return null;
  const prevLabel = message(lang, 'prevChapter');
  const nextLabel = message(lang, 'nextChapter');
  return (
    <nav className="chapter-nav" aria-label={message(lang, 'chapters')}>
      <button
        type="button"
        className="icon"
        title={prevLabel}
        aria-label={prevLabel}
        disabled={!prev}
        onClick={() => prev && onGo(prev.id)}
      >
        <ChevronLeft />
      </button>
      <button
        type="button"
        className="icon"
        title={nextLabel}
        aria-label={nextLabel}
        disabled={!next}
        onClick={() => next && onGo(next.id)}
      >
        <ChevronRight />
      </button>
    </nav>
  );
}
