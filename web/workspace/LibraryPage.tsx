import { useState } from 'react';
import { isTrashed, useLibrary } from '../store';
import { BookCard } from './BookCard';
import { BookDetailsDialog } from './BookDetailsDialog';
import { BookTrash } from './BookTrash';
import { dragRegionProps } from './dragRegion';
import { LibraryHeader } from './LibraryHeader';
import { libraryText } from './libraryTexts';
import { SampleShelf } from './SampleShelf';
import { TemplatePicker } from './TemplatePicker';

/** The bookshelf shown while no book is open. */
export function LibraryPage({ lang }: { lang: string }) {
  const books = useLibrary((state) => state.books);
  const [editing, setEditing] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  const t = libraryText(lang);
  const live = books.filter((book) => !isTrashed(book));

  return (
    <div className="library workspace-library">
      <div className="drag-strip" {...dragRegionProps} />
      {/* The account dialog opens here once account sign-in exists. */}
      {editing && <BookDetailsDialog bookId={editing} lang={lang} onClose={() => setEditing(null)} />}
      {picking && <TemplatePicker lang={lang} onClose={() => setPicking(false)} />}
      {/* The import's hidden file input and its failure notice go here, before the header. */}
      <LibraryHeader lang={lang} onNewBook={() => setPicking(true)} onAccount={() => undefined} />
      {live.length === 0 ? (
        <section className="library-empty">
          <h2>{t.yours}</h2>
          <p className="muted">{t.local}</p>
        </section>
      ) : (
        <>
          <h2 className="section-heading">{t.yours}</h2>
          <div className="shelf">
            {live.map((book) => (
              <BookCard key={book.id} book={book} lang={lang} onEdit={setEditing} />
            ))}
          </div>
        </>
      )}
      <SampleShelf lang={lang} hasBooks={live.length > 0} />
      <BookTrash lang={lang} />
    </div>
  );
}
