import { useGuestBooksKept, useLibrary } from '../store';
import { GuestBooksNotice as LazyGuestBooksNotice } from './laterParts';

/** Draws the guest books' notice only when the open library has such a book to name. */
export function GuestBooksNotice({ lang }: { lang: string }) {
  const owner = useLibrary((state) => state.owner);
  const due = useGuestBooksKept((kept) => kept.owner === owner && kept.books.length > 0);
  if (!due) return null;
  return <LazyGuestBooksNotice lang={lang} />;
}
