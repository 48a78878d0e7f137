// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { loadLanguagePack, message } from '../i18n';
import { libraryStore, useLibrary, type Book, type BookItem } from '../store';
import { SidePanel, type PanelTab } from './SidePanel';

afterEach(cleanup);

const words = (count: number) => Array.from({ length: count }, (_, n) => `w${n}`).join(' ');
const chapter = (id: string, body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
  ...extra,
});
const start: Book = {
  id: 'b',
  title: 'B',
  author: '',
  created: 0,
  activeId: 'a',
  items: [
    chapter('a', words(10)),
    chapter('c', words(20)),
    chapter('n', words(40), { title: '__note__' }),
    chapter('t', words(80), { trashed: 1 }),
  ],
};

// The panel as the writing view draws it: on the open chapter of the book the store holds.
function LivePanel({ kind }: { kind: PanelTab }) {
  const book = useLibrary((state) => state.books[0]);
  const item = book.items.find((candidate) => candidate.id === book.activeId)!;
  return (
    <SidePanel
      kind={kind}
      setKind={() => undefined}
      item={item}
      book={book}
      lang="en"
      onRestore={() => undefined}
    />
  );
}

function show(kind: PanelTab) {
  act(() => libraryStore.setState({ books: [start], activeBookId: 'b', ready: true }));
  return render(<LivePanel kind={kind} />);
}
const type = (id: string, body: string) => act(() => libraryStore.getState().setBody(id, body));
const open = (id: string) => act(() => libraryStore.getState().setActive(id));
const figure = (label: string) => screen.getByText(label).nextElementSibling?.textContent;

describe('the goal tab follows typing', () => {
  it('shows the open chapter and the manuscript, after edits, in another chapter and after an undo', () => {
    show('stats');
    // Notes and trashed chapters stay out of the book's words.
    expect([figure('Words in chapter'), figure('Words in book')]).toEqual(['10', '30']);
    type('a', words(15));
    expect([figure('Words in chapter'), figure('Words in book')]).toEqual(['15', '35']);
    open('c');
    type('c', words(22));
    expect([figure('Words in chapter'), figure('Words in book')]).toEqual(['22', '37']);
    type('c', words(20));
    expect([figure('Words in chapter'), figure('Words in book')]).toEqual(['20', '35']);
  });
});

describe('the versions tab', () => {
  it('lists a new version in front, and the next chapter its own', () => {
    const { container } = show('history');
    expect(screen.getByText(/^No versions yet/)).not.toBeNull();
    type('a', words(12));
    act(() => libraryStore.getState().snapshot('a', 'manual'));
    type('a', words(13));
    act(() => libraryStore.getState().snapshot('a', 'manual'));
    const cards = () =>
      [...container.querySelectorAll('.versions li span:nth-child(2)')].map((el) => el.textContent);
    // The first keystroke kept the text before it (10 words) as an automatic version.
    expect(cards()).toEqual(['13 words', '12 words', '10 words']);
    open('c');
    expect(screen.getByText(/^No versions yet/)).not.toBeNull();
  });
});

describe('the tab buttons', () => {
  it('take the labels of a message pack that arrives after the language was chosen', async () => {
    act(() => libraryStore.setState({ books: [start], activeBookId: 'b', ready: true }));
    // The frame hands the panel the same callbacks on every render.
    const setKind = () => undefined;
    const panel = () => (
      <SidePanel
        kind="history"
        setKind={setKind}
        item={start.items[0]}
        book={start}
        lang="ru"
        onRestore={() => undefined}
      />
    );
    const { container, rerender } = render(panel());
    const labels = () =>
      [...container.querySelectorAll('.tabs button')].map((b) => b.getAttribute('aria-label'));
    const fallback = labels();
    await act(() => loadLanguagePack('ru'));
    rerender(panel());
    expect(labels()).toEqual([
      message('ru', 'publish'),
      message('ru', 'history'),
      message('ru', 'stats'),
      message('ru', 'settings'),
    ]);
    expect(labels()).not.toEqual(fallback);
  });
});
