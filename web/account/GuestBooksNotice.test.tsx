// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { message } from '../i18n';
import { libraryGeneration, libraryStore, useGuestBooksKept } from '../store';
import { useAccountBooksLeft } from '../sync/account';
import { GuestBooksNotice } from './GuestBooksNotice';
import { syncNoticeTexts } from './syncNoticeTexts';

afterEach(() => {
  cleanup();
  useGuestBooksKept.setState({ owner: null, books: [] });
  useAccountBooksLeft.setState({ owner: null, generation: -1, from: null, books: [] });
});

it('tells the account’s writer where each guest book went, in the interface language, until dismissed', () => {
  act(() => {
    libraryStore.setState({ owner: 'u1' });
    useGuestBooksKept.setState({
      owner: 'u1',
      books: [
        { id: 'b1', title: 'Winter' },
        { id: 'b2', title: '' },
      ],
    });
  });
  render(<GuestBooksNotice lang="fr" />);
  const texts = () =>
    screen.queryAllByRole('status').map((notice) => notice.querySelector('span')?.textContent);
  expect(texts()).toEqual([
    syncNoticeTexts.fr.guestBookKept.replace('{book}', 'Winter'),
    syncNoticeTexts.fr.guestBookKept.replace('{book}', message('fr', 'untitled')),
  ]);
  // The writer's name for the book keeps its own direction inside the sentence.
  expect(screen.getAllByRole('status')[0]?.querySelector('bdi')?.textContent).toBe('Winter');

  fireEvent.click(screen.getAllByRole('button', { name: message('fr', 'close') })[0]);
  expect(texts()).toHaveLength(1);

  // Another library on screen (signed out, or another account) is not told about them.
  act(() => libraryStore.setState({ owner: null }));
  expect(texts()).toEqual([]);
});

it('tells the writer where the open book of an account went, until dismissed, and only in the library shown since', () => {
  act(() => {
    libraryStore.setState({ owner: null });
    useAccountBooksLeft.setState({
      owner: null,
      generation: libraryGeneration(),
      from: 'u1',
      books: [{ id: 'b1', title: 'Winter' }],
    });
  });
  render(<GuestBooksNotice lang="de" />);
  const texts = () =>
    screen.queryAllByRole('status').map((notice) => notice.querySelector('span')?.textContent);
  expect(texts()).toEqual([syncNoticeTexts.de.accountBookLeft.replace('{book}', 'Winter')]);

  act(() => libraryStore.setState({ owner: 'u2' }));
  expect(texts()).toEqual([]);
  act(() => libraryStore.setState({ owner: null }));
  fireEvent.click(screen.getByRole('button', { name: message('de', 'close') }));
  expect(texts()).toEqual([]);
});
