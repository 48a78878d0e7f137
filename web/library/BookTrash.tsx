import { RotateCcw } from 'lucide-react';
import type { MouseEvent } from 'react';
import { message } from '../i18n';
import { htmlLangTag, resolveBookLanguage } from '../i18n';
import { isTrashed, useLibrary } from '../store';
import { landFocus, neighbourControl, EmptyTrashButton, shortDate } from '../frame';

/** The trashed books, each restorable or deletable for good; absent while the trash is empty. */
export function BookTrash({ lang }: { lang: string }) {
  const books = useLibrary((state) => state.books);
  const { restoreBook, purgeBook, emptyBookTrash } = useLibrary.getState();
  const trashed = books.filter(isTrashed);
  if (trashed.length === 0) return null;
  // A row goes with its book: the focus moves to the same button of the row beside it.
  const thenFocusNeighbour = (event: MouseEvent<HTMLButtonElement>, action: () => void) => {
    const neighbour = neighbourControl(
      event.currentTarget,
      '.trow',
      `.${event.currentTarget.className.split(' ')[0]}`,
    );
    action();
    landFocus(() => neighbour);
  };
  return (
    <section className="trash">
      <h2>
        {message(lang, 'trash')} ({trashed.length})
      </h2>
      <p className="muted">{message(lang, 'trashNote')}</p>
      {trashed.map((book) => (
        <div key={book.id} className="trow">
          <span className="trow-title" lang={htmlLangTag(resolveBookLanguage(book, lang))} dir="auto">
            {book.title}
          </span>
          <span className="muted">{shortDate(book.trashed ?? 0, lang)}</span>
          <button
            type="button"
            className="btn"
            onClick={(event) => thenFocusNeighbour(event, () => restoreBook(book.id))}
          >
            <RotateCcw size={14} /> {message(lang, 'untrash')}
          </button>
          <button
            type="button"
            className="link-danger"
            onClick={(event) => thenFocusNeighbour(event, () => purgeBook(book.id))}
          >
            {message(lang, 'deleteForever')}
          </button>
        </div>
      ))}
      <EmptyTrashButton lang={lang} onConfirm={emptyBookTrash} />
    </section>
  );
}
