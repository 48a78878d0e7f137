import { useGuestBooksKept, useLibrary } from '../store';
import { accountBooksLeftNow, useAccountBooksLeft } from '../sync/account';
import { GuestBooksNotice as LazyGuestBooksNotice } from './laterParts';

/** Draws the notice of books a switch of libraries took away only when the open library has one to name. */
export function GuestBooksNotice({ lang }: { lang: string }) {
  const owner = useLibrary((state) => state.owner);
  const guestDue = useGuestBooksKept((kept) => kept.owner === owner && kept.books.length > 0);
  const accountDue = useAccountBooksLeft((left) => accountBooksLeftNow(left, owner).length > 0);
  if (!guestDue && !accountDue) return null;
  return <LazyGuestBooksNotice lang={lang} />;
}
