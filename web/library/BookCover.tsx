import { BookBookmark, Feather, NotebookPen, ScrollText, type LucideIcon } from 'lucide-react';
import { useMediaUrl, type Book } from '../store';

const genreIcons: Record<string, LucideIcon> = {
  roman: BookBookmark,
  novella: Feather,
  hikaye: ScrollText,
  diger: NotebookPen,
};

/** A book without a genre is a novel; an unknown genre value still gets a book. */
export function genreIcon(genre: string | undefined): LucideIcon {
  return genreIcons[genre ?? 'roman'] ?? BookBookmark;
}

/**
 * The cover tile: the picked picture when there is one, else title, genre icon and author. `lang`
 * is the book's language tag, so a Turkish author's name comes out in Turkish capitals.
 */
export function BookCover({ book, lang }: { book: Book; lang?: string }) {
  const { url } = useMediaUrl(book.cover);
  const Icon = genreIcon(book.genre);
  return (
    <div
      className={url ? 'cover has-img' : 'cover'}
      role="img"
      aria-label={book.title}
      lang={lang}
      dir="auto"
      style={url ? { backgroundImage: `url("${url}")` } : undefined}
    >
      <strong>{book.title}</strong>
      <Icon className="cover-icon" aria-hidden="true" />
      {book.author && <small>{book.author}</small>}
    </div>
  );
}
