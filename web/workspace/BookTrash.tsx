import { RotateCcw } from 'lucide-react';
import { message } from '../i18n';
import { isTrashed, useLibrary } from '../store';
import { EmptyTrashButton } from './EmptyTrashButton';
import { shortDate } from './shortDate';

/** The trashed books, each restorable or deletable for good; absent while the trash is empty. */
export function BookTrash({ lang }: { lang: string }) {
  const books = useLibrary((state) => state.books);
  const { restoreBook, purgeBook, emptyBookTrash } = useLibrary.getState();
  const trashed = books.filter(isTrashed);
  if (trashed.length === 0) return null;
  return (
    <section className="trash">
      <h2>
        {message(lang, 'trash')} ({trashed.length})
      </h2>
      <p className="muted">{message(lang, 'trashNote')}</p>
      {trashed.map((book) => (
        <div key={book.id} className="trow">
          <span className="trow-title">{book.title}</span>
          <span className="muted">{shortDate(book.trashed ?? 0, lang)}</span>
          <button type="button" className="btn" onClick={() => restoreBook(book.id)}>
            <RotateCcw size={14} /> {message(lang, 'untrash')}
          </button>
          <button type="button" className="link-danger" onClick={() => purgeBook(book.id)}>
            {message(lang, 'deleteForever')}
          </button>
        </div>
      ))}
      <EmptyTrashButton lang={lang} onConfirm={emptyBookTrash} />
    </section>
  );
}
