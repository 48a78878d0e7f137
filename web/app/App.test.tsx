// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { libraryStore, makeBook, useStorageStatus } from '../store';
import { App } from './App';
import { OPENS_BOOK_KEY } from './persistentFlag';
import { useRootAttributes } from './useRootAttributes';

// The frame's own renders are counted through the one hook it calls on every render; the writing
// view is a stand-in, so only the frame's reaction to the store is measured.
vi.mock('./useRootAttributes', () => ({ useRootAttributes: vi.fn() }));
vi.mock('../writing/WritingView', () => ({ WritingView: () => <div className="writing-stub" /> }));

afterEach(cleanup);

it('the frame does not render again while the writer types', async () => {
  const book = makeBook('Typed', 'en');
  render(<App />);
  await act(async () => {
    await vi.waitFor(() => expect(libraryStore.getState().ready).toBe(true));
    libraryStore.setState({ books: [book], activeBookId: book.id });
  });
  const frames = vi.mocked(useRootAttributes).mock.calls.length;
  act(() => {
    for (let key = 0; key < 20; key += 1) {
      libraryStore.getState().setBody(book.items[0].id, 'Typed text ' + 'x'.repeat(key));
    }
  });
  expect(libraryStore.getState().books[0].items[0].body).toBe('Typed text ' + 'x'.repeat(19));
  expect(vi.mocked(useRootAttributes).mock.calls.length).toBe(frames);
  expect(document.querySelector('.writing-stub')).not.toBeNull();
});

it('leaves the next start a hint of whether it opens on a book', async () => {
  const book = makeBook('Hinted', 'en');
  render(<App />);
  await act(async () => {
    await vi.waitFor(() => expect(libraryStore.getState().ready).toBe(true));
  });
  act(() => libraryStore.setState({ books: [book], activeBookId: book.id }));
  expect(localStorage.getItem(OPENS_BOOK_KEY)).toBe('1');
  act(() => libraryStore.getState().openBook(null));
  expect(localStorage.getItem(OPENS_BOOK_KEY)).toBe('0');
});

it('while the database is held up by another window, the loading mark says so', async () => {
  act(() => libraryStore.setState({ ready: false }));
  render(<App />);
  expect(document.querySelector('.loading')?.textContent).toBe('…');
  act(() => useStorageStatus.setState({ waiting: true }));
  expect(document.querySelector('.loading [role="status"]')?.textContent).toMatch(/^Waiting for the library/);
  act(() => useStorageStatus.setState({ waiting: false }));
  // The frame goes on to read the library and then starts the syncs on the window: that must end
  // inside the test, not after the test's window is gone.
  await act(async () => {
    await vi.waitFor(() => expect(libraryStore.getState().ready).toBe(true));
  });
});
