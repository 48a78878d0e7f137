// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { EditorView } from '@codemirror/view';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WAIT_BOUND } from '../testing/bounds';
import { libraryStore, makeBook, type Book } from '../store';
import { WritingView } from './WritingView';
import { preloadEditor } from './LazyEditor';
import { toggleLinePrefix, toggleWrap } from '../editor/commands';
import { insertDictation } from '../editor/dictation';
import {
  PLACE_KEEP_DELAY_MS,
  WRITER_PLACE_KEY,
  forgetPlaceAfterEnding,
  holdPlaceAfterEnding,
  placeIn,
} from './writerPlace';

const body = '# Fenerin Son Gecesi\n\nThe keeper climbed the stairs.';
const middle = body.indexOf(' climbed');
/** `body` with `typed` where the writer was, in the middle. */
const typedIn = (typed: string) => body.slice(0, middle) + typed + body.slice(middle);

/** A book whose one chapter holds `text`, open in the store. */
function openBook(text = body, mark?: number): Book {
  const made = makeBook('Lighthouse', 'en');
  const chapter = { ...made.items[0], body: text };
  const book: Book = { ...made, items: [chapter], activeId: chapter.id };
  if (mark !== undefined) book.mark = { item: chapter.id, pos: mark };
  libraryStore.setState({ books: [book], activeBookId: book.id, ready: true });
  return book;
}

/** Keeps the place of the caret at `pos` of `text`, as the ended page did. */
function keep(book: Book, text: string, pos: number, extra: { chapter?: string; focused?: boolean } = {}) {
  const doc = { length: text.length, sliceString: (from: number, to: number) => text.slice(from, to) };
  const place = placeIn(book.id, extra.chapter ?? book.items[0].id, doc, pos, extra.focused ?? true);
  sessionStorage.setItem(WRITER_PLACE_KEY, JSON.stringify(place));
}

const kept = () => JSON.parse(sessionStorage.getItem(WRITER_PLACE_KEY) ?? 'null') as Record<string, unknown>;
const storedBody = () => libraryStore.getState().books[0].items[0].body;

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

/** The writing view of `body`'s page opened again after an ending, the writer's caret kept at `caret`. */
async function showReopened(caret: number) {
  const book = openBook(body);
  keep(book, body, caret);
  holdPlaceAfterEnding();
  return show(book);
}

/** Keys typed where the caret stands, handed to the editor one by one as the browser's typing is. */
function type(view: EditorView, keys: string) {
  for (const key of keys) {
    const at = view.state.selection.main.head;
    const insert = () =>
      view.state.update({
        changes: { from: at, insert: key },
        selection: { anchor: at + 1 },
        userEvent: 'input.type',
      });
    act(() => {
      if (!view.state.facet(EditorView.inputHandler).some((handle) => handle(view, at, at, key, insert)))
        view.dispatch(insert());
    });
  }
}

// jsdom lays nothing out and gives a range no boxes at all; the editor's moves by the screen ask a
// range for its boxes, and find none, as of a line not drawn.
if (!Range.prototype.getClientRects) {
  Range.prototype.getClientRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
}

beforeEach(() => {
  sessionStorage.clear();
  forgetPlaceAfterEnding();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the first editor in a page opened again after an ending', () => {
  it.each([
    ['the stored text is the one the place was taken in', body, middle, body, ' qyq', typedIn(' qyq')],
    [
      // " hand" was typed, " ha" stored: the next word neither lands at the end nor joins "ha".
      'the last keys typed there were lost',
      typedIn(' hand'),
      middle + 5,
      typedIn(' ha'),
      'qyq',
      typedIn(' ha qyq'),
    ],
    [
      'every key of the word typed there was lost',
      typedIn(' hand'),
      middle + 5,
      body,
      'qyq',
      typedIn(' qyq'),
    ],
    [
      'keys typed there were stored after the place was kept',
      body,
      middle,
      typedIn(' ha'),
      'nd',
      typedIn(' ha nd'),
    ],
  ])(
    'puts the caret where the writer was when %s, takes the keys typed on there, never joining a word',
    async (_case, keptText, keptAt, stored, keys, expected) => {
      // A bookmark at the very start: a fresh page would open there, but the writer was elsewhere.
      const book = openBook(stored, 0);
      keep(book, keptText, keptAt);
      holdPlaceAfterEnding();
      const { view } = await show(book);
      expect(document.activeElement).toBe(view().contentDOM);
      type(view(), keys);
      expect(storedBody()).toBe(expected);
      // Only the first key is kept apart: the writer's own words go on as typed.
      type(view(), 'ab');
      expect(storedBody()).toBe(expected.replace(keys, keys + 'ab'));
    },
  );

  it.each([
    ['inside a word', body.indexOf('limbed')],
    ['at the end of a word', middle],
    ['at the end of the text', body.length],
  ])(
    'takes the first key exactly at the caret when the writer had stopped %s: nothing was lost there',
    async (_case, caret) => {
      const { view } = await showReopened(caret);
      expect(document.activeElement).toBe(view().contentDOM);
      type(view(), 'MKzz0');
      expect(storedBody()).toBe(body.slice(0, caret) + 'MKzz0' + body.slice(caret));
    },
  );

  it('never cuts a word in two, even where keys were lost at the caret', async () => {
    // The writer was mending "climd" into "climbed" when the page ended, and the "be" typed so far
    // was lost: typed again, it goes back inside the word.
    const book = openBook(body.replace('climbed', 'climd'));
    keep(book, body, body.indexOf('d the'));
    holdPlaceAfterEnding();
    const { view } = await show(book);
    type(view(), 'be');
    expect(storedBody()).toBe(body);
  });

  it('holds the caret at the writer’s place until the writer places it, whatever the engine’s selection does', async () => {
    const { view } = await showReopened(body.length);
    // The engine's selection, read as a move of the writer's, and a key it put inside older text.
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select' }));
    expect(view().state.selection.main.head).toBe(body.length);
    act(() =>
      view().dispatch({
        changes: { from: 4, insert: 'q' },
        selection: { anchor: 5 },
        userEvent: 'input.type',
      }),
    );
    expect(storedBody()).toBe(body + 'q');
    // Once the writer places the caret, it goes where the writer puts it.
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select.pointer' }));
    type(view(), 'ly');
    expect(storedBody()).toBe(body.slice(0, middle) + 'ly' + body.slice(middle) + 'q');
  });

  // Keys pressed as the browser hands them to the page: a keydown at the editor, which its own key
  // handling (its keymap) takes before anything else of the editor's hears it.
  const press = (view: EditorView, key: string, init: KeyboardEventInit = {}) =>
    act(() => {
      view.contentDOM.dispatchEvent(
        new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }),
      );
    });
  const lastLine = body.lastIndexOf('\n') + 1;

  /** `body` and an "x" typed at its end, with `typed` at `at`. */
  const withX = (at: number, typed: string) => (body + 'x').slice(0, at) + typed + (body + 'x').slice(at);

  it.each<[string, [string, KeyboardEventInit?][], string]>([
    ['Left, Left', [['ArrowLeft'], ['ArrowLeft']], withX(body.length - 1, 'MKzz0')],
    ['Home', [['Home']], withX(lastLine, 'MKzz0')],
    ['Shift alone, then Left', [['Shift', { shiftKey: true }], ['ArrowLeft']], withX(body.length, 'MKzz0')],
    [
      'Ctrl+Home',
      [
        ['Control', { ctrlKey: true }],
        ['Home', { ctrlKey: true }],
      ],
      withX(0, 'MKzz0'),
    ],
  ])(
    'moves its caret at the writer’s %s after a key typed, and lets go of it, as any editor does',
    async (_case, keys, expected) => {
      const { view } = await showReopened(body.length);
      type(view(), 'x');
      for (const [key, init] of keys) press(view(), key, init);
      type(view(), 'MKzz0');
      expect(storedBody()).toBe(expected);
      // The hold is over: the engine's own moves are the editor's again, as in any editor.
      act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select' }));
      expect(view().state.selection.main.head).toBe(middle);
    },
  );

  it.each<[string, (view: EditorView) => void]>([
    // The editor hears presses on its text only; the engine moves its caret for one beside it too.
    // (Above the page's bottom edge, which jsdom draws at 0: a press below the page puts the caret
    // at the text's end by itself.)
    [
      'a press in the margin beside the text',
      (view) => view.scrollDOM.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientY: -10 })),
    ],
    [
      'a touch on the text',
      (view) =>
        view.contentDOM.dispatchEvent(
          Object.assign(new Event('touchstart', { bubbles: true }), { targetTouches: [] }),
        ),
    ],
  ])('lets go of its caret at %s, where the engine then puts it', async (_case, pressed) => {
    const { view } = await showReopened(body.length);
    act(() => pressed(view()));
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select' }));
    type(view(), 'ly');
    expect(storedBody()).toBe(body.slice(0, middle) + 'ly' + body.slice(middle));
  });

  // The word stays selected after bold, as in any editor; the keys go on at a caret.
  it.each<[string, (view: EditorView) => void, string, string, string]>([
    [
      'bold from the toolbar',
      (view) => toggleWrap(view, '**'),
      '',
      body.replace('keeper', '**keeper**'),
      'keeper',
    ],
    [
      'a heading from the toolbar',
      (view) => toggleLinePrefix(view, '## '),
      'MK',
      body.replace('The keeper', '## The keeperMK'),
      '',
    ],
    [
      'dictated words',
      (view) => insertDictation(view, 'and then', 'en', 'en-US'),
      'MK',
      typedIn(' and then MK'),
      '',
    ],
  ])(
    'takes %s as any editor does, and the keys typed on after it',
    async (_case, command, keys, expected, selected) => {
      const { view } = await showReopened(middle);
      act(() => command(view()));
      type(view(), keys);
      expect(storedBody()).toBe(expected);
      const { from, to } = view().state.selection.main;
      expect(view().state.sliceDoc(from, to)).toBe(selected);
    },
  );

  it('keeps holding through the Shift of a capital typed on', async () => {
    const { view } = await showReopened(body.length);
    press(view(), 'Shift', { shiftKey: true });
    press(view(), 'M', { shiftKey: true });
    type(view(), 'M');
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select' }));
    type(view(), 'K');
    expect(storedBody()).toBe(body + 'MK');
  });

  it('a writer who places the caret first, or deletes, gets nothing added', async () => {
    const book = openBook(typedIn(' ha'));
    keep(book, typedIn(' hand'), middle + 5);
    holdPlaceAfterEnding();
    const { view } = await show(book);
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select.pointer' }));
    type(view(), 'ly');
    expect(storedBody()).toBe(body.slice(0, middle) + 'ly ha' + body.slice(middle));
  });

  it.each([
    ['in the search field, or anywhere but this chapter', { focused: false }, middle],
    ['in another chapter or note', { chapter: 'a note' }, 0],
  ])('leaves the keys alone when the writer was typing %s', async (_case, where, caret) => {
    const book = openBook(body, 0);
    keep(book, body, middle, where);
    holdPlaceAfterEnding();
    const { view } = await show(book);
    expect(document.activeElement).not.toBe(view().contentDOM);
    expect(view().state.selection.main.head).toBe(caret);
  });

  it('a page that was not opened again opens the chapter at its start, as ever', async () => {
    const book = openBook();
    keep(book, body, middle);
    const { view } = await show(book);
    expect(view().state.selection.main.head).toBe(0);
    expect(document.activeElement).toBe(view().contentDOM);
    // Nothing holds its caret.
    act(() => view().dispatch({ selection: { anchor: middle }, userEvent: 'select' }));
    expect(view().state.selection.main.head).toBe(middle);
  });
});

describe('the place kept as the writer works', () => {
  it('is in the session storage a moment after the caret moved, with the text around it', async () => {
    const book = openBook();
    const { view } = await show(book);
    act(() => view().dispatch({ selection: { anchor: middle } }));
    type(view(), 'ab');
    await vi.waitFor(() => {
      expect(kept()).toEqual({
        book: book.id,
        chapter: book.items[0].id,
        pos: middle + 2,
        length: body.length + 2,
        before: body.slice(0, middle) + 'ab',
        after: body.slice(middle),
        focused: true,
      });
    }, WAIT_BOUND + PLACE_KEEP_DELAY_MS);
  });

  it('says at once where the keys go when the focus leaves the editor and comes back', async () => {
    const book = openBook();
    const { view } = await show(book);
    const search = document.body.appendChild(document.createElement('input'));
    act(() => search.focus());
    expect(kept()).toMatchObject({ chapter: book.items[0].id, focused: false });
    act(() => view().focus());
    expect(kept()).toMatchObject({ chapter: book.items[0].id, focused: true });
    search.remove();
  });
});
