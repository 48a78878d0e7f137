import { useRef, useState } from 'react';
import { IMPORT_ACCEPT, importBook, importText } from '../io';
import { isTrashed, useLibrary } from '../store';
import { GuestBooksNotice, setAccountDialogOpen } from '../account';
import { BookCard } from './BookCard';
import { BookTrash } from './BookTrash';
import { dragRegionProps, StorageNotice } from '../frame';
import { LibraryHeader } from './LibraryHeader';
import { libraryText } from './libraryTexts';
import { SampleShelf } from './SampleShelf';
import { BookDetailsDialog, TemplatePicker } from './laterParts';

/** The bookshelf shown while no book is open. */
export function LibraryPage({ lang }: { lang: string }) {
  const books = useLibrary((state) => state.books);
  const [editing, setEditing] = useState<string | null>(null);
  const [picking, setPicking] = useState(false);
  const [importFailed, setImportFailed] = useState<'failed' | 'notUtf8' | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const t = libraryText(lang);
  const live = books.filter((book) => !isTrashed(book));

  return (
    <div className="library workspace-library">
      <div className="drag-strip" {...dragRegionProps} />
      {editing && <BookDetailsDialog bookId={editing} lang={lang} onClose={() => setEditing(null)} />}
      {picking && <TemplatePicker lang={lang} onClose={() => setPicking(false)} />}
      <input
        ref={fileInput}
        type="file"
        accept={IMPORT_ACCEPT}
        hidden
        data-testid="import-file"
        onChange={(event) => {
          const file = event.target.files?.[0];
          // Reset at once so that choosing the same file again still counts as a choice.
          event.target.value = '';
          if (!file) return;
          setImportFailed(null);
          // Only a text file in another encoding gets its own notice: the writer can save it as UTF-8.
          importBook(file).catch((error: unknown) =>
            setImportFailed(
              error instanceof Error && error.message === 'invalid_text' ? 'notUtf8' : 'failed',
            ),
          );
        }}
      />
      <StorageNotice lang={lang} />
      <GuestBooksNotice lang={lang} />
      {importFailed && <p role="alert">{importText(lang)[importFailed]}</p>}
      <LibraryHeader
        lang={lang}
        onNewBook={() => setPicking(true)}
        onImport={() => fileInput.current?.click()}
        onAccount={() => setAccountDialogOpen(true)}
      />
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
