import { useLibrary, type Book } from '../../store';
import { keepLocal, keepRemote } from './conflict';
import { conflictText } from './conflictTexts';

/**
 * The one decision a sync leaves to the writer: the book's details or order changed here and on
 * another device. Both choices act on the open book only.
 */
export function ConflictBanner({ lang }: { lang: string }) {
  const conflicted = useLibrary((state) =>
    Boolean(state.books.find((book) => book.id === state.activeBookId)?.syncConflict),
  );
  const patch = useLibrary((state) => state.patch);
  if (!conflicted) return null;
  const t = conflictText(lang);
  const settle = (choice: (book: Book) => Book) =>
    patch((state) => ({
      books: state.books.map((book) => (book.id === state.activeBookId ? choice(book) : book)),
    }));
  return (
    <div className="card" role="alert">
      <span>{t.conflict}</span>
      <button type="button" className="btn" onClick={() => settle(keepLocal)}>
        {t.keepLocal}
      </button>
      <button type="button" className="btn" onClick={() => settle(keepRemote)}>
        {t.keepRemote}
      </button>
    </div>
  );
}
