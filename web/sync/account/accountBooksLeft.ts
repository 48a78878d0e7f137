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
  /** The account whose library holds the books. */
  from: string | null;
  books: AccountBookLeft[];
}

export const useAccountBooksLeft = create<AccountBooksLeft>(() => ({
  owner: null,
  generation: -1,
  from: null,
  books: [],
}));

const NONE: AccountBookLeft[] = [];

/** The books to name in the library shown now (one list object while nothing changes, for selectors). */
export function accountBooksLeftNow(left: AccountBooksLeft, owner: string | null): AccountBookLeft[] {
  return left.owner === owner && left.generation === libraryGeneration() ? left.books : NONE;
}

function note(owner: string | null, from: string, books: AccountBookLeft[]): void {
  const now = useAccountBooksLeft.getState();
  if (books.length === 0 && now.books.length === 0) return;
  useAccountBooksLeft.setState({ owner, generation: libraryGeneration(), from, books });
}

/**
 * Runs a switch away from the shown library that the sync makes on its own, and tells the writer
 * where the open book of an account's library went. A notice shown in the guest library goes on to
 * the library of another account that follows; the account it names ends it by coming back.
 */
export async function leavingAccountLibrary(
  before: { owner: string | null; activeBookId: string | null; books: readonly Book[] },
  run: () => Promise<void>,
  ownerNow: () => string | null,
): Promise<void> {
  const earlier = useAccountBooksLeft.getState();
  const shown = before.owner === null ? accountBooksLeftNow(earlier, null) : NONE;
  const generation = libraryGeneration();
  await run();
  const owner = ownerNow();
  if (libraryGeneration() === generation || owner === before.owner) return;
  if (before.owner !== null) {
    const open = before.books.find((book) => book.id === before.activeBookId);
    note(owner, before.owner, open && !isTrashed(open) ? [{ id: open.id, title: open.title }] : []);
  } else if (shown.length > 0 && earlier.from !== null && earlier.from !== owner) {
    note(owner, earlier.from, shown);
  }
}

export function dismissAccountBookLeft(id: string): void {
  const { books } = useAccountBooksLeft.getState();
  useAccountBooksLeft.setState({ books: books.filter((book) => book.id !== id) });
}
