// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { EditorProps } from '../editor';
import { libraryStore, useStorageStatus, type Book, type BookItem } from '../store';
import { WAIT_BOUND } from '../testing/bounds';
import { WritingView } from './WritingView';

// The editor is a stand-in that keeps what each editing run was created with.
const runs: { docId: string; takeFocus?: boolean; at?: number }[] = [];
vi.mock('./LazyEditor', () => ({
  LazyEditor: (props: EditorProps) => {
    if (runs[runs.length - 1]?.docId !== props.docId)
      runs.push({ docId: props.docId, takeFocus: props.takeFocus, at: props.at });
    return <div className="editor-host" />;
  },
}));

const chapter = (id: string, body: string): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
});

beforeEach(() => {
  runs.length = 0;
  const book: Book = {
    id: 'b1',
    title: 'Book',
    author: '',
    created: 0,
    items: [chapter('o', '# Opening'), chapter('r', '# Rising'), chapter('s', '# Settling')],
    activeId: 'r',
  };
  libraryStore.setState({ books: [book], activeBookId: 'b1' });
});
afterEach(() => {
  cleanup();
  useStorageStatus.setState({ trashedOpen: [] });
});

function View() {
  const book = libraryStore((state) => state.books[0]);
  const open = book.items.find((item) => item.id === book.activeId)!;
  return (
    <WritingView
      book={book}
      chapter={open}
      lang="en"
      pinned={false}
      setPinned={() => undefined}
      toolsShown={false}
      setToolsShown={() => undefined}
      panel={null}
      setPanel={() => undefined}
      appliedMarks={new Set()}
    />
  );
}

/** The open chapter went away from outside, as another page's write or a sync takes it away. */
const fromOutside = (change: (items: BookItem[]) => BookItem[]) =>
  act(() =>
    libraryStore.setState((state) => ({
      books: [{ ...state.books[0], items: change(state.books[0].items), activeId: 'o' }],
    })),
  );

it.each([
  [
    'moved to the trash',
    (items: BookItem[]) => items.map((item) => (item.id === 'r' ? { ...item, trashed: 5 } : item)),
  ],
  ['deleted', (items: BookItem[]) => items.filter((item) => item.id !== 'r')],
])(
  'the editor that stands in for an open chapter %s from outside leaves the keys alone; one the writer opens takes them',
  (_how, change) => {
    render(<View />);
    fromOutside(change);
    act(() => libraryStore.getState().setActive('s'));
    expect(runs.map((run) => [run.docId.split(':')[0], run.takeFocus])).toEqual([
      ['r', true],
      ['o', false],
      ['s', true],
    ]);
  },
);

it('the chapter another window moved to the trash, restored from its notice, opens where its words end', async () => {
  render(<View />);
  fromOutside((items) =>
    items.map((item) => (item.id === 'r' ? { ...item, body: '# Rising\n\nkept', trashed: 5 } : item)),
  );
  act(() => useStorageStatus.setState({ trashedOpen: [{ owner: null, bookId: 'b1', itemId: 'r' }] }));
  // The notice's code arrives with its first notice.
  const restore = await screen.findByRole('button', { name: 'Restore' }, { timeout: WAIT_BOUND });
  act(() => fireEvent.click(restore));
  expect(libraryStore.getState().books[0]).toMatchObject({ activeId: 'r' });
  expect(libraryStore.getState().books[0].items[1].trashed).toBeUndefined();
  expect(runs.map((run) => [run.docId.split(':')[0], run.takeFocus, run.at])).toEqual([
    ['r', true, undefined],
    ['o', false, undefined],
    ['r', true, '# Rising\n\nkept'.length],
  ]);
});
