// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { libraryStore, type Book, type BookItem } from '../store';
import { useReplacedChapters } from '../sync/account';
import { ReplacedChapterNotice } from './ReplacedChapterNotice';
import { syncNoticeTexts } from '../account/syncNoticeTexts';

afterEach(() => {
  cleanup();
  useReplacedChapters.setState({ chapters: [] });
});

const chapter = (id: string, body: string): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
});

const book: Book = {
  id: 'b1',
  title: 'Book',
  author: '',
  created: 0,
  items: [chapter('c1', '# Calm\n\nwords'), chapter('c2', '# The storm\n\ntheir words')],
  activeId: 'c1',
};

it('names the replaced chapter of the open book, opens its versions, and goes when dismissed', () => {
  act(() => {
    libraryStore.setState({ owner: 'u1', books: [book], activeBookId: 'b1' });
    useReplacedChapters.setState({
      chapters: [
        { owner: 'u1', bookId: 'b1', itemId: 'c2' },
        // Another account's library, another book, a chapter no longer there: none of these shows.
        { owner: 'u2', bookId: 'b1', itemId: 'c1' },
        { owner: 'u1', bookId: 'other', itemId: 'c1' },
        { owner: 'u1', bookId: 'b1', itemId: 'purged' },
      ],
    });
  });
  const onOpenVersions = vi.fn();
  render(<ReplacedChapterNotice lang="de" book={book} onOpenVersions={onOpenVersions} />);
  const notices = screen.getAllByRole('status');
  expect(notices.map((notice) => notice.querySelector('span')?.textContent)).toEqual([
    syncNoticeTexts.de.chapterReplaced.replace('{chapter}', 'The storm'),
  ]);

  fireEvent.click(screen.getByRole('button', { name: syncNoticeTexts.de.openVersions }));
  expect(onOpenVersions).toHaveBeenCalledWith('c2');
  expect(screen.queryAllByRole('status')).toEqual([]);
  expect(useReplacedChapters.getState().chapters).toHaveLength(3);
});
