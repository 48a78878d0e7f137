// One book, one request, one reply, one store update.
import { libraryGeneration, libraryStore, type Book } from '../../store';
import { apiFetch, bookPath } from './accountClient';
import { buildSyncRequest, readSyncResponse } from './syncProtocol';
import { noteReplacedChapters } from './replacedChapters';
import { mergeSyncReply, unlinkFromAccount } from './syncMerge';

export type SyncFailureWord = 'auth' | 'sync';

/** A failure of a book's sync that the scheduler turns into a status: `auth` signs out locally. */
export class SyncFailure extends Error {
  constructor(readonly word: SyncFailureWord) {
    super(word);
    this.name = 'SyncFailure';
  }
}

function replaceBook(books: Book[], merged: Book): Book[] {
  return books.map((book) => (book.id === merged.id ? merged : book));
}

/**
 * Syncs one book with the account service. Finishes normally when the book was synced, is gone,
 * is no longer on the service (410: it stays here as a local book, see `unlinkFromAccount`), was
 * made local that way before (nothing is sent), or changed owner under the request; fails with `auth` on 401,
 * with `sync` on any other status but 200, and with the failure of a request that got no reply or
 * of a reply that cannot be read. Nothing of a failed request is merged, so every flag stays and
 * the next pass sends the same changes again.
 */
export async function syncBookWithServer(bookId: string): Promise<void> {
  const before = libraryStore.getState();
  const book = before.books.find((candidate) => candidate.id === bookId);
  if (!book || book.accountRemoved !== undefined) return;
  const accountId = before.account?.id ?? null;
  const generation = libraryGeneration();
  const { request, sent } = buildSyncRequest(book);

  const result = await apiFetch(bookPath(bookId, 'sync'), { method: 'POST', body: request });

  // The owner check and the merge run in one turn, with nothing awaited between them.
  const state = libraryStore.getState();
  if ((state.account?.id ?? null) !== accountId || libraryGeneration() !== generation) return;
  if (result.status === 401) throw new SyncFailure('auth');
  if (result.status === 410) {
    state.patch((now) => ({
      books: now.books.map((candidate) =>
        candidate.id === bookId ? unlinkFromAccount(candidate) : candidate,
      ),
    }));
    return;
  }
  if (result.status !== 200) throw new SyncFailure('sync');
  const reply = readSyncResponse(result.data);

  const current = state.books.find((candidate) => candidate.id === bookId);
  if (!current) return;
  const { book: merged, openChanged, replaced } = mergeSyncReply(current, sent, reply);
  // A reply that changes nothing leaves the store alone: no new shelf, no redraw, no save.
  if (merged === current) return;
  state.patch((now) => ({
    books: replaceBook(now.books, merged),
    ...(openChanged ? { remoteTick: now.remoteTick + 1 } : {}),
  }));
  noteReplacedChapters(accountId, bookId, replaced);
}
