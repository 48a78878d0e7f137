// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { EditorView } from '@codemirror/view';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WAIT_BOUND } from '../testing/bounds';
import { libraryStore, makeBook, type Book } from '../store';
import { WritingView } from './WritingView';
import { preloadEditor } from './LazyEditor';
import {
  PLACE_KEEP_DELAY_MS,
  WRITER_PLACE_KEY,
  forgetPlaceAfterEnding,
  holdPlaceAfterEnding,
} from './writerPlace';

const body = '# Fenerin Son Gecesi\n\nThe keeper climbed the stairs.';
const middle = body.indexOf(' climbed');

function openBook(mark?: number): Book {
  const made = makeBook('Lighthouse', 'en');
  const chapter = { ...made.items[0], body };
  const book: Book = { ...made, items: [chapter], activeId: chapter.id };
  if (mark !== undefined) book.mark = { item: chapter.id, pos: mark };
  libraryStore.setState({ books: [book], activeBookId: book.id, ready: true });
  return book;
}

function keep(book: Book, pos: number, length = body.length) {
  sessionStorage.setItem(
    WRITER_PLACE_KEY,
    JSON.stringify({ book: book.id, chapter: book.items[0].id, pos, length }),
  );
}

/** The writing view of the book's open chapter, with the running editor once it is there. */
async function show(book: Book) {
  await preloadEditor();
  const frame = render(
    <WritingView
      book={book}
      chapter={book.items[0]}
      lang="en"
      pinned={false}
      setPinned={() => undefined}
      toolsShown={false}
      setToolsShown={() => undefined}
      panel={null}
      setPanel={() => undefined}
      appliedMarks={new Set()}
    />,
  );
  await vi.waitFor(() => expect(frame.container.querySelector('.cm-content')).not.toBeNull(), WAIT_BOUND);
  const view = () => EditorView.findFromDOM(frame.container.querySelector('.cm-editor') as HTMLElement)!;
  return { frame, view };
}

/** A key typed where the caret stands, as the keyboard's input would. */
function typeKey(view: EditorView, text: string) {
  const at = view.state.selection.main.head;
  act(() => view.dispatch({ changes: { from: at, insert: text }, selection: { anchor: at + text.length } }));
}

beforeEach(() => {
  sessionStorage.clear();
  forgetPlaceAfterEnding();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the caret of the first editor in a page opened again after an ending', () => {
  it.each([
    ['where the writer was, when the stored text is the one the place was taken in', body.length, middle],
    ['at the end, when the ended page lost keys after the place was taken', body.length + 5, body.length],
  ])(
    'stands %s, and the keys typed on go there, not before the heading',
    async (_case, keptLength, expected) => {
      // A bookmark at the very start: a fresh page would open there, but the writer was elsewhere.
      const book = openBook(0);
      keep(book, middle, keptLength);
      holdPlaceAfterEnding();
      const { view } = await show(book);
      expect(view().state.selection.main.head).toBe(expected);
      typeKey(view(), 'qyq');
      const stored = libraryStore.getState().books[0].items[0].body;
      expect(stored.startsWith('# Fenerin Son Gecesi\n')).toBe(true);
      expect(stored.slice(expected, expected + 3)).toBe('qyq');
    },
  );

  it('a page that was not opened again opens the chapter at its start, as ever', async () => {
    const book = openBook();
    keep(book, middle);
    const { view } = await show(book);
    expect(view().state.selection.main.head).toBe(0);
  });
});

describe('the place kept as the writer works', () => {
  it('is in the session storage a moment after the caret moved, with the text it stands in', async () => {
    const book = openBook();
    const { view } = await show(book);
    act(() => view().dispatch({ selection: { anchor: middle } }));
    typeKey(view(), 'ab');
    await vi.waitFor(() => {
      const kept = JSON.parse(sessionStorage.getItem(WRITER_PLACE_KEY) ?? 'null');
      expect(kept).toEqual({
        book: book.id,
        chapter: book.items[0].id,
        pos: middle + 2,
        length: body.length + 2,
      });
    }, WAIT_BOUND + PLACE_KEEP_DELAY_MS);
  });
});
