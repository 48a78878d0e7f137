import { BookBookmark, Feather, NotebookPen, ScrollText, type LucideIcon } from 'lucide-react';
import { useLibrary, useMediaUrl, type Book } from '../store';
import { message } from '../i18n';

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

/** The cover tile: the picked picture when there is one, else title, genre icon and author. */
export function BookCover({ book }: { book: Book }) {
  const lang = useLibrary((state) => state.settings.lang);
  const { url } = useMediaUrl(book.cover);
  const Icon = genreIcon(book.genre);
  const title = book.title || message(lang, 'untitledBook');
  return (
    <div
      className={url ? 'cover has-img' : 'cover'}
      role="img"
      aria-label={title}
      style={url ? { backgroundImage: `url("${url}")` } : undefined}
    >
      <strong>{title}</strong>
      <Icon className="cover-icon" aria-hidden="true" />
      {book.author && <small>{book.author}</small>}
    </div>
  );
}
