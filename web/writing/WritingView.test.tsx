// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EditorView } from '@codemirror/view';
import type { EditorProps } from '../editor';
import { libraryStore, useStorageStatus, type Book, type BookItem } from '../store';
import { WAIT_BOUND } from '../testing/bounds';
import { WritingView } from './WritingView';

// The editor is a stand-in that keeps what each editing run was created with, and the latest
// properties, through which a test types. Given `keys`, it hands the view out with its content
// holding the keyboard's focus, as a writer typing in it has.
const runs: { docId: string; takeFocus?: boolean; at?: number }[] = [];
let latest: EditorProps | null = null;
let keys: HTMLElement | null = null;
vi.mock('./LazyEditor', async () => {
  const { useEffect, useRef } = await import('react');
  const { EditorState } = await import('@codemirror/state');
  return {
    LazyEditor: (props: EditorProps) => {
      latest = props;
      const host = useRef<HTMLDivElement>(null);
      if (runs[runs.length - 1]?.docId !== props.docId)
        runs.push({ docId: props.docId, takeFocus: props.takeFocus, at: props.at });
      useEffect(() => {
        if (keys === null) return;
        const content = keys;
        host.current?.append(content);
        content.focus();
        // The writer's place is read from the view's state when the focus moves.
        const state = EditorState.create({ doc: props.value });
        props.onView({ contentDOM: content, state, focus: () => content.focus() } as unknown as EditorView);
        return () => props.onView(null);
        // eslint-disable-next-line react-hooks/exhaustive-deps
      }, [props.docId]);
      return <div className="editor-host" ref={host} />;
    },
  };
});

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
  latest = null;
  keys = null;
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
  document.body.innerHTML = '';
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
  'the editor that stands in for an open chapter %s from outside while the keys went elsewhere leaves them alone; one the writer opens takes them',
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

/** Gives the stand-in editor's content the keyboard's focus, as a writer typing in the chapter. */
function typingIn(): HTMLElement {
  const content = document.createElement('div');
  content.tabIndex = 0;
  keys = content;
  editorText = '# Rising';
  return content;
}

let editorText = '';
/** Types `text` at the end of the running editor's text, as the editor hands a change on. */
function type(text: string) {
  editorText += text;
  act(() => latest!.onChange(editorText));
}

const rising = () => libraryStore.getState().books[0].items.find((item) => item.id === 'r');
const trashRising = (items: BookItem[]) =>
  items.map((item) => (item.id === 'r' ? { ...item, trashed: 5 } : item));

describe('an open chapter that goes away from outside while the writer types in it', () => {
  it.each([
    ['another page moves it to the trash', false],
    ['a sync moves it to the trash, reloading the open chapter', true],
  ])('stays in the editor when %s: every key goes on into it, in the trash', (_how, sync) => {
    typingIn();
    render(<View />);
    type(' b1');
    fromOutside(trashRising);
    if (sync) act(() => libraryStore.setState((state) => ({ remoteTick: state.remoteTick + 1 })));
    type('q b2q');
    expect(runs.map((run) => run.docId.split(':')[0])).toEqual(['r']);
    expect(rising()).toMatchObject({ body: '# Rising b1q b2q', trashed: 5 });
    expect(libraryStore.getState().books[0].activeId).toBe('o');
    expect(screen.getByRole('banner').textContent).toContain('Rising');
  });

  it('deleted for good by a sync, comes back open with the keys typed on in it', () => {
    typingIn();
    render(<View />);
    type(' b1');
    act(() =>
      libraryStore.getState().patch((state) => ({
        books: [
          { ...state.books[0], items: state.books[0].items.filter((item) => item.id !== 'r'), activeId: 'o' },
        ],
        remoteTick: state.remoteTick + 1,
      })),
    );
    expect(rising()).toBeUndefined();
    type('q');
    const book = libraryStore.getState().books[0];
    expect(book.items.map((item) => item.id)).toEqual(['o', 'r', 's']);
    expect(rising()).toMatchObject({ body: '# Rising b1q', dirty: true });
    expect(rising()?.trashed).toBeUndefined();
    expect(book.activeId).toBe('r');
    expect(runs.map((run) => run.docId.split(':')[0])).toEqual(['r']);
  });

  it.each([
    ['closes its notice', 'notice', true, '# Opening'.length],
    ['goes on in another field', 'field', false, undefined],
  ] as const)(
    'is left for the chapter open in its stead when the writer %s',
    async (_how, act_, focus, at) => {
      const content = typingIn();
      render(<View />);
      fromOutside(trashRising);
      act(() => useStorageStatus.setState({ trashedOpen: [{ owner: null, bookId: 'b1', itemId: 'r' }] }));
      const close = await screen.findByRole('button', { name: 'Close' }, { timeout: WAIT_BOUND });
      expect(runs.map((run) => run.docId.split(':')[0])).toEqual(['r']);
      if (act_ === 'notice') {
        act(() => fireEvent.click(close));
      } else {
        const field = document.createElement('input');
        document.body.append(field);
        act(() => fireEvent.focusOut(content, { relatedTarget: field }));
      }
      expect(runs.map((run) => [run.docId.split(':')[0], run.takeFocus, run.at])).toEqual([
        ['r', true, undefined],
        ['o', focus, at],
      ]);
    },
  );

  it('brought back by its notice, goes on in the same editor', async () => {
    typingIn();
    render(<View />);
    fromOutside(trashRising);
    act(() => useStorageStatus.setState({ trashedOpen: [{ owner: null, bookId: 'b1', itemId: 'r' }] }));
    const restore = await screen.findByRole('button', { name: 'Restore' }, { timeout: WAIT_BOUND });
    act(() => fireEvent.click(restore));
    expect(libraryStore.getState().books[0].activeId).toBe('r');
    expect(rising()?.trashed).toBeUndefined();
    type(' on');
    expect(rising()?.body).toBe('# Rising on');
    expect(runs.map((run) => run.docId.split(':')[0])).toEqual(['r']);
  });
});
