// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { uiLanguages } from '../../i18n';
import { libraryStore, useStorageStatus as storageStatus, type Book, type BookItem } from '../../store';
import { useReplacedChapters } from '../../sync/account';
import { useDriveTrashedChapters } from '../../sync/drive';
import { ReplacedChapterNotice } from './ReplacedChapterNotice';
import { DriveTrashNotice } from './DriveTrashNotice';
import { driveTrashTexts } from './driveTrashTexts';
import { TrashedOpenNotice } from './TrashedOpenNotice';
import type { NotedChapter } from './ChapterNotice';
import { trashedOpenTexts } from './trashedOpenTexts';
import { syncNoticeTexts } from '../../account/syncNoticeTexts';

afterEach(() => {
  cleanup();
  useReplacedChapters.setState({ chapters: [] });
  useDriveTrashedChapters.setState({ chapters: [] });
});

const chapter = (id: string, body: string, trashed?: number): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
  ...(trashed ? { trashed } : {}),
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
  // The writer's name for the chapter keeps its own direction inside the sentence.
  expect(notices[0]?.querySelector('bdi')?.textContent).toBe('The storm');

  fireEvent.click(screen.getByRole('button', { name: syncNoticeTexts.de.openVersions }));
  expect(onOpenVersions).toHaveBeenCalledWith('c2');
  expect(screen.queryAllByRole('status')).toEqual([]);
  expect(useReplacedChapters.getState().chapters).toHaveLength(3);
});

/**
 * A book whose second chapter is in the trash, open in the guest library, and the notes of a sync or
 * another window: that chapter's, and three that must not show (out of the trash again, another
 * library's, another book's).
 */
function bookWithTrashed(heading: string, body: string): { book: Book; noted: NotedChapter[] } {
  const book: Book = {
    id: 'b1',
    title: 'Book',
    author: '',
    created: 0,
    items: [
      chapter('c1', '# Calm\n\nwords'),
      chapter('c2', `# ${heading}\n\n${body}`, 5),
      chapter('c3', '# Restored\n\nback already'),
    ],
    activeId: 'c1',
  };
  libraryStore.setState({ owner: null, books: [book], activeBookId: 'b1' });
  const noted = [
    { owner: null, bookId: 'b1', itemId: 'c2' },
    { owner: null, bookId: 'b1', itemId: 'c3' },
    { owner: 'u1', bookId: 'b1', itemId: 'c2' },
    { owner: null, bookId: 'other', itemId: 'c2' },
  ];
  return { book, noted };
}

describe('a chapter the Drive sync moved to the trash', () => {
  function openBook(): Book {
    const { book, noted } = bookWithTrashed('The storm', 'the only copy');
    useDriveTrashedChapters.setState({ chapters: noted });
    return book;
  }

  const theBook = () => libraryStore.getState().books[0];

  it('names the chapter the Drive sync moved to the trash and says why; Restore brings it back', () => {
    act(() => void openBook());
    const { rerender } = render(<DriveTrashNotice lang="en" book={theBook()} />);
    const notices = screen.getAllByRole('status');
    expect(notices.map((notice) => notice.querySelector('span')?.textContent)).toEqual([
      '“The storm” was moved to this book’s trash because its file in Google Drive was deleted or replaced outside Quillborne. The text is kept there; restore it to put it back in the book.',
    ]);

    act(() => fireEvent.click(screen.getByRole('button', { name: 'Restore' })));
    expect(theBook().items.find((item) => item.id === 'c2')?.trashed).toBeUndefined();
    rerender(<DriveTrashNotice lang="en" book={theBook()} />);
    expect(screen.queryAllByRole('status')).toEqual([]);
    expect(useDriveTrashedChapters.getState().chapters).toHaveLength(3);
  });

  it('closing the notice leaves the chapter in the trash', () => {
    act(() => void openBook());
    render(<DriveTrashNotice lang="en" book={theBook()} />);
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Close' })));
    expect(screen.queryAllByRole('status')).toEqual([]);
    expect(theBook().items.find((item) => item.id === 'c2')?.trashed).toBe(5);
  });

  it.each(uiLanguages.map((language) => language.code))('names the chapter in %s', (lang) => {
    act(() => void openBook());
    render(<DriveTrashNotice lang={lang} book={theBook()} />);
    const text = screen.getByRole('status').querySelector('span')?.textContent ?? '';
    expect(text).toContain('The storm');
    expect(text).toBe(driveTrashTexts[lang].chapterTrashed.replace('{chapter}', 'The storm'));
  });
});

describe('the open chapter another window moved to the trash', () => {
  function openBook(): Book {
    const { book, noted } = bookWithTrashed('Rising', 'words typed after the delete');
    storageStatus.setState({ trashedOpen: noted });
    return book;
  }
  const theBook = () => libraryStore.getState().books[0];
  afterEach(() => storageStatus.setState({ trashedOpen: [] }));

  it('names the chapter; Restore brings it back and opens it, and the notice goes', () => {
    act(() => void openBook());
    const onRestored = vi.fn();
    const { rerender } = render(<TrashedOpenNotice lang="en" book={theBook()} onRestored={onRestored} />);
    expect(screen.getAllByRole('status').map((notice) => notice.querySelector('span')?.textContent)).toEqual([
      '“Rising” was moved to the trash in another window. What you typed in it is kept there; restore it to go on writing in it.',
    ]);

    act(() => fireEvent.click(screen.getByRole('button', { name: 'Restore' })));
    expect(theBook().items.find((item) => item.id === 'c2')?.trashed).toBeUndefined();
    expect(onRestored).toHaveBeenCalledWith('c2');
    rerender(<TrashedOpenNotice lang="en" book={theBook()} onRestored={onRestored} />);
    expect(screen.queryAllByRole('status')).toEqual([]);
    expect(storageStatus.getState().trashedOpen).toHaveLength(3);
  });

  it('closing the notice leaves the chapter in the trash', () => {
    act(() => void openBook());
    const onRestored = vi.fn();
    render(<TrashedOpenNotice lang="en" book={theBook()} onRestored={onRestored} />);
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Close' })));
    expect(screen.queryAllByRole('status')).toEqual([]);
    expect(theBook().items.find((item) => item.id === 'c2')?.trashed).toBe(5);
    expect(onRestored).not.toHaveBeenCalled();
  });

  it.each(uiLanguages.map((language) => language.code))('names the chapter in %s', (lang) => {
    act(() => void openBook());
    render(<TrashedOpenNotice lang={lang} book={theBook()} onRestored={() => undefined} />);
    const text = screen.getByRole('status').querySelector('span')?.textContent ?? '';
    expect(text).toBe(trashedOpenTexts[lang].chapterTrashed.replace('{chapter}', 'Rising'));
  });
});
