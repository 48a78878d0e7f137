// The book the writer had open when the account sync took the account's library off the screen on
// its own: the service no longer took the sign-in (a 401 in the middle of the writing), or another
// page of the browser signed out or in as someone else. The book and its text stay in the account's
// library on this device; without a word the open chapter would seem to vanish.
import { create } from 'zustand';
import { isTrashed, libraryGeneration, type Book } from '../../store';

export interface AccountBookLeft {
  id: string;
  title: string;
}

export interface AccountBooksLeft {
  /** The owner of the library shown since (null: the guest's); the notice belongs to it alone. */
  owner: string | null;
  /** The owner switch that showed it: any later switch, a sign-in or sign-out, ends the notice. */
  generation: number;
  books: AccountBookLeft[];
}

export const useAccountBooksLeft = create<AccountBooksLeft>(() => ({
  owner: null,
  generation: -1,
  books: [],
}));

const NONE: AccountBookLeft[] = [];

/** The books to name in the library shown now (one list object while nothing changes, for selectors). */
export function accountBooksLeftNow(left: AccountBooksLeft, owner: string | null): AccountBookLeft[] {
  return left.owner === owner && left.generation === libraryGeneration() ? left.books : NONE;
}

/** Notes the open book of the library left behind, for the library of `owner` now shown. */
export function noteAccountBooksLeft(owner: string | null, left: Book | undefined): void {
  const books = left && !isTrashed(left) ? [{ id: left.id, title: left.title }] : [];
  const now = useAccountBooksLeft.getState();
  if (books.length === 0 && now.books.length === 0) return;
  useAccountBooksLeft.setState({ owner, generation: libraryGeneration(), books });
}

export function dismissAccountBookLeft(id: string): void {
  const { books } = useAccountBooksLeft.getState();
  useAccountBooksLeft.setState({ books: books.filter((book) => book.id !== id) });
}
