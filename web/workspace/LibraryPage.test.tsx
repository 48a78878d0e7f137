// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { libraryStore, makeBook, type Book } from '../store';
import { LibraryPage } from './LibraryPage';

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
