// One book, one request, one reply, one store update.
import { libraryGeneration, libraryStore, type Book } from '../../store';
import { apiFetch, bookPath, type ApiResult } from './accountClient';
import { buildSyncRequest, readSyncResponse, type SentBook, type SyncResponse } from './syncProtocol';
import { noteReplacedChapters } from './replacedChapters';
import { forgetRecordedBook, recordSending, recordedTexts, sentTexts, settleRecorded } from './sentRecord';
import { sentTextPrint, withUnanswered } from './unanswered';

export type SyncFailureWord = 'auth' | 'sync';

/**
 * A failure of a book's sync that the scheduler turns into a status: `auth` signs out locally; `sync`
 * carries the status the service refused the book with, which the writer is told.
 */
export class SyncFailure extends Error {
  constructor(
    readonly word: SyncFailureWord,
    readonly status?: number,
  ) {
    super(word);
    this.name = 'SyncFailure';
  }
}

/**
 * Merging a reply is needed only once a sync runs, so it is a chunk of its own, out of the entry
 * script. The bundler's loader resolves to nothing when the page's reload rule took a failed load
 * over: the page is about to reload, and the pass fails like one whose request got no reply.
 */
async function loadSyncMerge(): Promise<typeof import('./syncMerge')> {
  const module = (await import('./syncMerge')) as typeof import('./syncMerge') | undefined;
  if (!module) throw new Error('sync merge not loaded');
  return module;
}

function replaceBook(books: Book[], merged: Book): Book[] {
  return books.map((book) => (book.id === merged.id ? merged : book));
}

/**
 * Notes on each sent item that its text went out without a reply that settles it, for a page that
 * could not record the texts before sending (see `recordSending`): the note is part of the stored
 * book, so it holds after a reload too. Nothing is noted once the library changed owner.
 */
function noteUnanswered(bookId: string, sent: SentBook, stillOurs: () => boolean): void {
  if (sent.items.size === 0 || !stillOurs()) return;
  const prints = new Map([...sent.items].map(([id, item]) => [id, sentTextPrint(item)]));
  libraryStore.getState().patch((now) => {
    let changed = false;
    const books = now.books.map((book) => {
      if (book.id !== bookId) return book;
      const items = book.items.map((item) => {
        const print = prints.get(item.id);
        const noted = print === undefined ? item : withUnanswered(item, print);
        if (noted !== item) changed = true;
        return noted;
      });
      return changed ? { ...book, items } : book;
    });
    return changed ? { books } : {};
  });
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
  // Fetched before anything is sent, so that a merge that could not be loaded leaves the request
  // unsent rather than its reply unread.
  const { mergeSyncReply, unlinkFromAccount } = await loadSyncMerge();
  const before = libraryStore.getState();
  const book = before.books.find((candidate) => candidate.id === bookId);
  if (!book || book.accountRemoved !== undefined) return;
  const accountId = before.account?.id ?? null;
  const owner = before.owner;
  const generation = libraryGeneration();
  const { request, sent } = buildSyncRequest(book);
  const stillOurs = () =>
    (libraryStore.getState().account?.id ?? null) === accountId && libraryGeneration() === generation;

  // Until a readable 200, 401 or 410 comes back it stays open whether the service applied the
  // request: no reply, one after the time limit, a gateway's error, a body cut short, and a page
  // that ends or changes owner while the request is out. So the texts are recorded, and the
  // record committed, before they leave; only a page that cannot record them notes them on the
  // items when the request fails.
  const texts = sentTexts(book, sent.items);
  const stamp = texts.size > 0 ? await recordSending(owner, bookId, texts) : undefined;
  const noteIfUnrecorded = () => {
    if (stamp === undefined) noteUnanswered(bookId, sent, stillOurs);
  };
  let result: ApiResult;
  try {
    result = await apiFetch(bookPath(bookId, 'sync'), { method: 'POST', body: request });
  } catch (error) {
    noteIfUnrecorded();
    throw error;
  }

  // The owner check and the merge run in one turn, with nothing awaited between them.
  if (!stillOurs()) return;
  const state = libraryStore.getState();
  if (result.status === 401) throw new SyncFailure('auth');
  if (result.status === 410) {
    void forgetRecordedBook(owner, bookId);
    state.patch((now) => ({
      books: now.books.map((candidate) =>
        candidate.id === bookId ? unlinkFromAccount(candidate) : candidate,
      ),
    }));
    return;
  }
  if (result.status !== 200) {
    noteIfUnrecorded();
    throw new SyncFailure('sync', result.status);
  }
  let reply: SyncResponse;
  try {
    reply = readSyncResponse(result.data);
  } catch (error) {
    noteIfUnrecorded();
    throw error;
  }

  // Only a refusal asks whether a text is this device's own; read before the owner check, which
  // runs again in the same turn as the merge.
  const recorded = reply.conflicts.length > 0 ? await recordedTexts(owner, bookId) : undefined;
  if (!stillOurs()) return;
  const now = libraryStore.getState();
  const current = now.books.find((candidate) => candidate.id === bookId);
  if (!current) {
    void forgetRecordedBook(owner, bookId);
    return;
  }
  const { book: merged, openChanged, replaced } = mergeSyncReply(current, sent, reply, Date.now(), recorded);
  // A reply that changes nothing leaves the store alone: no new shelf, no redraw, no save.
  if (merged !== current) {
    now.patch((latest) => ({
      books: replaceBook(latest.books, merged),
      ...(openChanged ? { remoteTick: latest.remoteTick + 1 } : {}),
    }));
    noteReplacedChapters(accountId, bookId, replaced);
  }
  // The items this reply names are settled, and what it accepted is the service's text now. The
  // pass goes on without waiting for that to commit: this book's next record waits for it.
  void settleRecorded(owner, bookId, texts, reply, stamp);
}
