// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { libraryStore, noteReopenedPage, useStorageStatus as storageStatus } from '../store';
import { StorageNotice } from './StorageNotice';
import { storageTexts } from './storageTexts';

afterEach(() => {
  cleanup();
  act(() => storageStatus.setState({ reopened: false }));
});

it.each(['en', 'tr', 'ar', 'ja'] as const)(
  'tells the writer once, in %s, that the page was opened again',
  (lang) => {
    act(() => libraryStore.setState({ saveError: false }));
    act(() => noteReopenedPage());
    render(<StorageNotice lang={lang} />);
    expect(screen.getByRole('alert').textContent).toContain(storageTexts[lang].reopened);

    fireEvent.click(screen.getByRole('button', { name: storageTexts[lang].dismiss }));
    expect(screen.queryByRole('alert')).toBeNull();
  },
);

it('keeps the other notices when the writer has read the reopened one', () => {
  act(() => {
    libraryStore.setState({ saveError: false });
    storageStatus.setState({ conflictCopies: [{ bookId: 'gone', itemId: 'gone' }] });
    noteReopenedPage();
  });
  render(<StorageNotice lang="en" />);
  const notice = screen.getByRole('alert');
  const [reopenedDismiss] = Array.from(notice.querySelectorAll('.reopened button'));
  fireEvent.click(reopenedDismiss as Element);
  expect(notice.textContent).not.toContain(storageTexts.en.reopened);
  expect(notice.textContent).toContain(storageTexts.en.conflictCopies.split('{chapters}')[1]);
  act(() => storageStatus.setState({ conflictCopies: [] }));
});
