// The books a sync pass could not send, kept for the writer to read and for the next pass's order.
// One book that cannot get through (a manuscript on a line too slow, one the service refuses) must
// not strand the books behind it: a pass goes on past it, and the next pass takes it last. Both
// syncs keep a list of their own, in page memory; a book leaves it once a pass has sent it.
import { create } from 'zustand';

/**
 * Why a book could not be sent: its request timed out, got no answer at all, was refused with a
 * status, or was answered with something that could not be read.
 */
export type UnsentReason = 'timed_out' | 'unreachable' | 'refused' | 'unreadable';

export interface UnsentBook {
  bookId: string;
  reason: UnsentReason;
  /** The status of a refusal. */
  status?: number;
}

export interface UnsentBooksState {
  /** The owner of the library whose books these are, so that another library's never show. */
  owner: string | null;
  books: UnsentBook[];
}

/**
 * Books in a row whose requests got no answer, after which a pass stops: then the line or the
 * service is down rather than one book, and every further book would only wait out the limit too.
 */
export const UNANSWERED_BOOKS_IN_A_ROW = 2;

/** Whether a reason says that no answer came, rather than that the service answered no. */
export function unanswered(reason: UnsentReason): boolean {
  return reason === 'timed_out' || reason === 'unreachable';
}

/** A book's own failure as a pass notes it; `endsPass` when no later book could fare better. */
export interface BookFailure extends Omit<UnsentBook, 'bookId'> {
  endsPass: boolean;
}

export function createUnsentBooks() {
  const store = create<UnsentBooksState>(() => ({ owner: null, books: [] }));
  /** The books of `owner` that could not be sent, the latest failure last. */
  const of = (owner: string | null): UnsentBook[] => {
    const state = store.getState();
    return state.owner === owner ? state.books : [];
  };
  /** The order of a pass: the books that could not be sent last time behind the others. */
  const passOrder = (owner: string | null, bookIds: readonly string[]): string[] => {
    const unsent = new Set(of(owner).map((entry) => entry.bookId));
    return [...bookIds.filter((id) => !unsent.has(id)), ...bookIds.filter((id) => unsent.has(id))];
  };
  const failed = (owner: string | null, book: UnsentBook): void => {
    const others = of(owner).filter((entry) => entry.bookId !== book.bookId);
    store.setState({ owner, books: [...others, book] });
  };
  const sent = (owner: string | null, bookId: string): void => {
    const books = of(owner);
    if (!books.some((entry) => entry.bookId === bookId)) return;
    store.setState({ owner, books: books.filter((entry) => entry.bookId !== bookId) });
  };
  /**
   * Sends the books in the pass's order, one at a time, going on past a book that fails: its
   * failure is noted and, once every book had its turn, fails the pass. `bookFailure` says whether
   * a failure is the book's own; one that is not (a sign-out, an owner switch) ends the pass at
   * once, as does a book's failure that `endsPass`, or the last of too many unanswered in a row.
   */
  const sendInTurn = async (
    owner: string | null,
    bookIds: readonly string[],
    send: (bookId: string) => Promise<void>,
    bookFailure: (error: unknown) => BookFailure | undefined,
  ): Promise<void> => {
    let failure: unknown;
    let unansweredInARow = 0;
    for (const bookId of passOrder(owner, bookIds)) {
      try {
        await send(bookId);
      } catch (error) {
        const own = bookFailure(error);
        if (!own) throw error;
        const { endsPass, ...note } = own;
        failed(owner, { bookId, ...note });
        failure = error;
        unansweredInARow = unanswered(note.reason) ? unansweredInARow + 1 : 0;
        if (endsPass || unansweredInARow >= UNANSWERED_BOOKS_IN_A_ROW) throw error;
        continue;
      }
      unansweredInARow = 0;
      sent(owner, bookId);
    }
    if (failure !== undefined) throw failure;
  };
  return { store, of, passOrder, sendInTurn, failed, sent };
}

export type UnsentBooks = ReturnType<typeof createUnsentBooks>;
