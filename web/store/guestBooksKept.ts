// Books of the guest library that a switch to an account's library took off the screen while the
// writer had them in hand. Guest books stay out of the account; without a word, a book the writer
// had just started or typed in would seem to vanish (the first question to the account service can
// go unanswered at start, and the switch then comes a minute later, in the middle of the writing).
import { create } from 'zustand';
import { isTrashed, type Book } from './records';

export interface KeptGuestBook {
  id: string;
  title: string;
}

export interface GuestBooksKept {
  /** The account whose library replaced the guest one; the notice belongs to it alone. */
  owner: string | null;
  books: KeptGuestBook[];
}

export const useGuestBooksKept = create<GuestBooksKept>(() => ({ owner: null, books: [] }));

/** Notes the books in hand that the switch from the guest library to `owner`'s left behind. */
export function noteGuestBooksKept(
  owner: string | null,
  left: readonly Book[],
  inHand: ReadonlySet<string>,
): void {
  const books = left
    .filter((book) => inHand.has(book.id) && !isTrashed(book))
    .map((book) => ({ id: book.id, title: book.title }));
  const now = useGuestBooksKept.getState();
  if (books.length === 0 && now.books.length === 0) return;
  useGuestBooksKept.setState({ owner, books });
}

export function dismissGuestBookKept(id: string): void {
  const { books } = useGuestBooksKept.getState();
  useGuestBooksKept.setState({ books: books.filter((book) => book.id !== id) });
}
