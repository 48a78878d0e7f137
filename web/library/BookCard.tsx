import { CloudOff, Pencil } from 'lucide-react';
import type { MouseEvent } from 'react';
import { htmlLangTag, isBookLanguage, isRtlBookLanguage, message, resolveBookLanguage } from '../i18n';
import { useLibrary, type Book } from '../store';
import { BookCover } from './BookCover';
import { landFocus, neighbourControl } from '../frame';
import { bookWords, chapterCount, countWithNoun } from './cardCounts';
import { lastSentence } from './lastSentence';
import { libraryText } from './libraryTexts';
import { bookRemovedText } from '../account';

export interface BookCardProps {
  book: Book;
  lang: string;
  onEdit(bookId: string): void;
}

/** One book on the shelf: its cover, last sentence, counts, and the edit and delete buttons. */
export function BookCard({ book, lang, onEdit }: BookCardProps) {
  const { openBook, trashBook } = useLibrary.getState();
  const t = libraryText(lang);
  const excerpt = lastSentence(book);
  // The book's own words carry its language: capitals, hyphenation and direction follow the book.
  const bookLang = htmlLangTag(resolveBookLanguage(book, lang));
  // A sentence of an Arabic book may open with a Latin name, and its first letters would then turn
  // the quotation marks and "…" to the wrong end; a book that names its language sets the direction.
  const excerptDir = isBookLanguage(book.lang) ? (isRtlBookLanguage(book.lang) ? 'rtl' : 'ltr') : 'auto';
  const open = () => openBook(book.id);
  const removedText = bookRemovedText(lang);
  // The card's own buttons act on the book, never open it.
  const only = (action: () => void) => (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <article className="book">
      <button type="button" className="book-open" aria-label={`${t.continue}: ${book.title}`} onClick={open}>
        <BookCover book={book} lang={bookLang} />
      </button>
      <div className="book-info">
        <h3 lang={book.title ? bookLang : undefined} dir="auto">
          {book.title || message(lang, 'untitled')}
        </h3>
        {book.author && (
          <p className="book-author" lang={bookLang} dir="auto">
            {book.author}
          </p>
        )}
        {excerpt && (
          <p className="book-last" lang={bookLang} dir={excerptDir}>
            “{excerpt}”
          </p>
        )}
        <button type="button" className="book-continue" onClick={open}>
          {t.continue} <span className="arrow">→</span>
        </button>
        <div className="meta">
          <span>
            {countWithNoun(bookWords(book), 'words', lang)} ·{' '}
            {countWithNoun(chapterCount(book), 'chapters', lang)}
          </span>
          {book.accountRemoved !== undefined && (
            <span className="book-local" role="img" title={removedText} aria-label={removedText}>
              <CloudOff size={13} />
            </span>
          )}
          <button
            type="button"
            className="icon"
            title={message(lang, 'editBook')}
            aria-label={message(lang, 'editBook')}
            onClick={only(() => onEdit(book.id))}
          >
            <Pencil size={13} />
          </button>
          <button
            type="button"
            className="link-danger"
            onClick={(event) => {
              event.stopPropagation();
              // The card goes; the focus moves to the next book's cover, not to the page body.
              const neighbour = neighbourControl(event.currentTarget, 'article.book', '.book-open');
              trashBook(book.id);
              landFocus(() => neighbour);
            }}
          >
            {message(lang, 'del')}
          </button>
        </div>
      </div>
    </article>
  );
}
