// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { flushSaves, libraryStore, makeBook, useStorageStatus as storageStatus, type Book } from '../store';
import { LibraryPage } from './LibraryPage';
import { bookRemovedTexts } from '../account/bookRemovedTexts';
import { WAIT_BOUND } from '../testing/bounds';
import { unsentAccountBooks } from '../sync/account';

afterEach(cleanup);

it('a book stored with a trash time of null stays on the shelf and out of the trash', () => {
  // Older records and syncs write `trashed: null` for a book that was never trashed.
  const kept = { ...makeBook('Kept on the shelf', 'en'), trashed: null } as unknown as Book;
  const binned = { ...makeBook('In the bin', 'en'), trashed: Date.UTC(2026, 2, 14) };
  act(() => libraryStore.setState({ books: [kept, binned], activeBookId: null, ready: true }));
  const { container } = render(<LibraryPage lang="en" />);

  const shelf = Array.from(container.querySelectorAll('.shelf .book h3'), (node) => node.textContent);
  expect(shelf).toEqual(['Kept on the shelf']);
  const rows = Array.from(container.querySelectorAll('.trash .trow-title'), (node) => node.textContent);
  expect(rows).toEqual(['In the bin']);
  expect(screen.getByRole('heading', { name: /\(1\)/ })).toBeTruthy();

  act(() => libraryStore.getState().emptyBookTrash());
  expect(libraryStore.getState().books.map((book) => book.title)).toEqual(['Kept on the shelf']);
});

it.each([
  ['a failed save', { saveError: true }, {}, 'Save failed — export your text'],
  ['a library that could not be read', { saveError: true }, { loadFailed: true }, 'could not be read'],
  [
    'a merge that made a conflict copy, naming its chapter',
    {},
    { conflictCopies: [{ bookId: 'gone', itemId: 'gone' }] },
    'changed the same words of “Untitled chapter”',
  ],
])('the library page shows %s at once', async (_what, flags, status, text) => {
  // A save an earlier test asked for would land while the notice loads and clear the failure.
  await act(() => flushSaves());
  act(() => {
    libraryStore.setState({ books: [], activeBookId: null, ready: true, saveError: false, ...flags });
    storageStatus.setState({ loadFailed: false, conflictCopies: [], ...status });
  });
  render(<LibraryPage lang="en" />);
  // The notice's own code, and the conflict copies' words, arrive with the first notice that is due.
  const alert = await screen.findByRole('alert', undefined, { timeout: WAIT_BOUND });
  await waitFor(() => expect(alert.textContent).toContain(text), { timeout: WAIT_BOUND });
  act(() => storageStatus.setState({ loadFailed: false, conflictCopies: [] }));
});

it('marks a book the account no longer has, in the interface language, and no other', () => {
  const removed = { ...makeBook('Removed elsewhere', 'en'), accountRemoved: Date.UTC(2026, 2, 14) };
  const linked = { ...makeBook('Still in the account', 'en'), remote: true };
  act(() => libraryStore.setState({ books: [removed, linked], activeBookId: null, ready: true }));
  const { container } = render(<LibraryPage lang="fr" />);
  const marked = Array.from(container.querySelectorAll('.shelf .book'))
    .filter((card) => card.querySelector(`[aria-label="${bookRemovedTexts.fr}"]`))
    .map((card) => card.querySelector('h3')?.textContent);
  expect(marked).toEqual(['Removed elsewhere']);
});

it('names in the account button’s title the book the account sync could not send, and why', () => {
  const big = { ...makeBook('The Long Night', 'en'), remote: true };
  act(() => {
    libraryStore.setState({
      books: [big],
      activeBookId: null,
      ready: true,
      owner: 'u1',
      account: { id: 'u1', name: 'Ann' },
      sync: { status: 'error', last: null },
    });
    unsentAccountBooks.failed('u1', { bookId: big.id, reason: 'timed_out' });
  });
  render(<LibraryPage lang="en" />);
  expect(screen.getByRole('button', { name: 'Account' }).getAttribute('title')).toBe(
    'Account · Sync failed · “The Long Night” could not be sent to your account. The connection stopped before the book was through. It will be tried again.',
  );
  act(() => {
    unsentAccountBooks.sent('u1', big.id);
    libraryStore.setState({ owner: null, account: null, sync: { status: 'off', last: null } });
  });
});
