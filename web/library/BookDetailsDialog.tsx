import { X } from 'lucide-react';
import { useRef, useState, type FormEvent } from 'react';
import { bookLanguages, isTurkishFamily, message, resolveBookLanguage, type MessageKey } from '../i18n';
import { useLibrary, type Book, type GenreId } from '../store';
import { CoverPicker } from './CoverPicker';
import { useModalFocus } from '../frame';

const TEXT_LIMIT = 120;

const genres: readonly { id: GenreId; label: MessageKey }[] = [
  { id: 'roman', label: 'genreRoman' },
  { id: 'novella', label: 'genreNovella' },
  { id: 'hikaye', label: 'genreHikaye' },
  { id: 'diger', label: 'genreDiger' },
];

export interface BookDetailsDialogProps {
  bookId: string;
  lang: string;
  onClose(): void;
}

export function BookDetailsDialog({ bookId, lang, onClose }: BookDetailsDialogProps) {
  const book = useLibrary((state) => state.books.find((candidate) => candidate.id === bookId));
  if (!book) return null;
  return <DetailsForm book={book} lang={lang} onClose={onClose} />;
}

/** The form proper; its working values are taken once, when the dialog opens. */
function DetailsForm({ book, lang, onClose }: { book: Book; lang: string; onClose(): void }) {
  const updateBook = useLibrary((state) => state.updateBook);
  const [title, setTitle] = useState(book.title ?? '');
  const [author, setAuthor] = useState(book.author ?? '');
  const [genre, setGenre] = useState<GenreId>(book.genre ?? 'roman');
  const [writingLang, setWritingLang] = useState<string>(() => resolveBookLanguage(book, lang));
  const turkishNames = isTurkishFamily(lang);
  const formRef = useRef<HTMLFormElement>(null);
  // The title field takes the focus itself.
  const onKeyDown = useModalFocus(formRef, onClose, false);

  const save = (event: FormEvent) => {
    event.preventDefault();
    // The language is written even when unchanged: the choice shown is what the book now has.
    updateBook(book.id, {
      title: title.trim() || message(lang, 'untitledBook'),
      author: author.trim(),
      genre,
      lang: writingLang,
    });
    onClose();
  };

  return (
    <div
      className="modal-back"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <form
        ref={formRef}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-label={message(lang, 'editBook')}
        onSubmit={save}
        onKeyDown={onKeyDown}
      >
        <div className="modal-head">
          <h2>{message(lang, 'editBook')}</h2>
          <button type="button" className="icon" aria-label={message(lang, 'close')} onClick={onClose}>
            <X />
          </button>
        </div>
        <CoverPicker book={book} lang={lang} />
        <label>
          {message(lang, 'title')}
          <input
            className="field"
            value={title}
            maxLength={TEXT_LIMIT}
            autoFocus
            onChange={(event) => setTitle(event.target.value)}
          />
        </label>
        <label>
          {message(lang, 'author')}
          <input
            className="field"
            value={author}
            maxLength={TEXT_LIMIT}
            onChange={(event) => setAuthor(event.target.value)}
          />
        </label>
        <label>
          {message(lang, 'writingLang')}
          <select
            className="field"
            value={writingLang}
            onChange={(event) => setWritingLang(event.target.value)}
          >
            {bookLanguages.map((option) => (
              <option key={option.code} value={option.code}>
                {option.native} — {turkishNames ? option.tr : option.en}
              </option>
            ))}
          </select>
        </label>
        <p className="muted">{message(lang, 'langHint')}</p>
        <label>
          {message(lang, 'genre')}
          <select
            className="field"
            value={genre}
            onChange={(event) => setGenre(event.target.value as GenreId)}
          >
            {genres.map((option) => (
              <option key={option.id} value={option.id}>
                {message(lang, option.label)}
              </option>
            ))}
          </select>
        </label>
        <p className="muted">{message(lang, 'genreHint')}</p>
        <button type="submit" className="btn primary">
          {message(lang, 'save')}
        </button>
      </form>
    </div>
  );
}
