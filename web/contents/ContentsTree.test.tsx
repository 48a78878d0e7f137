// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { loadLanguagePack, message, type MessageKey } from '../i18n';
import { libraryStore, useLibrary, type Book, type BookItem } from '../store';
import { ContentsTree, DeferredContents } from './ContentsTree';

afterEach(cleanup);

const chapter = (id: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body: `# ${id}\n\ntext`,
  updated: 0,
  versions: [],
  ...extra,
});

function showTree(genre: Book['genre']) {
  const book: Book = {
    id: 'b',
    title: 'B',
    author: '',
    genre,
    created: 0,
    activeId: 'a',
    items: [chapter('a'), chapter('s', { level: 2 })],
  };
  act(() => libraryStore.setState({ books: [book], activeBookId: 'b', ready: true }));
  return render(<ContentsTree book={book} lang="en" onPick={() => undefined} />);
}

describe('scenes follow the genre', () => {
  it.each([
    ['roman', true],
    ['diger', false],
  ] as const)('%s: scene entry and level buttons %s', (genre, scenes) => {
    const { container } = showTree(genre);
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(screen.queryByRole('menuitem', { name: /Add scene/ }) !== null).toBe(scenes);
    expect(
      container.querySelectorAll('[aria-label="Make it a scene"], [aria-label="Make it a chapter"]').length,
    ).toBe(scenes ? 2 : 0);
  });

  it('a press outside the add button and its menu closes the menu', () => {
    showTree('roman');
    fireEvent.click(screen.getByRole('button', { name: 'Add' }));
    expect(screen.queryByRole('menu')).not.toBeNull();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe('the tree follows typing', () => {
  const words = (count: number) => Array.from({ length: count }, (_, n) => `w${n}`).join(' ');
  const start: Book = {
    id: 'b',
    title: 'B',
    author: '',
    created: 0,
    activeId: 'a',
    items: [
      { ...chapter('p'), kind: 'part', title: 'Part', body: '' },
      chapter('a', { body: `# Alpha\n\n${words(3)}` }),
      chapter('s', { body: `# Scene\n\n${words(5)}`, level: 2 }),
      chapter('c', { body: `# Gamma\n\n${words(7)}` }),
      chapter('n', { body: '# Idea\n\nnote', title: '__note__' }),
      chapter('t', { body: '# Gone\n\nold', trashed: 1 }),
    ],
  };

  function LiveTree() {
    const book = useLibrary((state) => state.books[0]);
    return <ContentsTree book={book} lang="en" onPick={() => undefined} />;
  }

  function showLive() {
    act(() => libraryStore.setState({ books: [start], activeBookId: 'b', ready: true }));
    return render(<LiveTree />);
  }
  const row = (container: HTMLElement, id: string) => container.querySelector(`.tree [data-id="${id}"]`)!;
  const counts = (container: HTMLElement) =>
    ['a', 's', 'c'].map((id) => row(container, id).querySelector('small')?.textContent);
  const type = (id: string, body: string) => act(() => libraryStore.getState().setBody(id, body));

  // A heading's mark and text count as words, as everywhere the chapter is counted.
  it('counts the typed chapter again, in each chapter typed in, and after an undo', () => {
    const { container } = showLive();
    expect(counts(container)).toEqual(['5', '7', '9']);
    type('a', `# Alpha\n\n${words(4)}`);
    expect(counts(container)).toEqual(['6', '7', '9']);
    type('c', `# Gamma\n\n${words(9)}`);
    type('s', `# Scene\n\n${words(1)}`);
    expect(counts(container)).toEqual(['6', '3', '11']);
    type('a', `# Alpha\n\n${words(3)}`);
    type('c', `# Gamma\n\n${words(7)}`);
    expect(counts(container)).toEqual(['5', '3', '9']);
  });

  it('a new first line renames the row, and the notes and trash follow their texts', () => {
    const { container } = showLive();
    type('a', `# Alpha and Omega\n\n${words(3)}`);
    type('n', '# Plan B\n\nnote');
    expect(row(container, 'a').querySelector('.name')?.textContent).toBe('Alpha and Omega');
    expect(row(container, 'n').textContent).toBe('Plan B');
    fireEvent.click(screen.getByRole('button', { name: /Trash \(1\)/ }));
    expect(screen.getByText('Gone')).not.toBeNull();
  });

  it('a search finds a word typed after the tree was drawn, and only while it is there', () => {
    const { container } = showLive();
    fireEvent.change(screen.getByRole('textbox', { name: 'Search' }), { target: { value: 'zebra' } });
    expect(container.querySelectorAll('.tree .row[data-id]').length).toBe(0);
    type('c', `# Gamma\n\n${words(7)} zebra`);
    expect(
      [...container.querySelectorAll('.tree .row[data-id]')].map((el) => el.getAttribute('data-id')),
    ).toEqual(['c']);
    type('c', `# Gamma\n\n${words(7)}`);
    expect(container.querySelectorAll('.tree .row[data-id]').length).toBe(0);
  });
});

// The frame draws the tree with the book, the language and one pick callback, the same on every render
// until the book changes; a pack that arrives after the first drawing changes none of them.
describe('a message pack that arrives after the tree was drawn', () => {
  const book: Book = {
    id: 'b',
    title: 'B',
    author: '',
    created: 0,
    activeId: 'a',
    items: [chapter('a'), chapter('n', { title: '__note__' }), chapter('t', { trashed: 1 })],
  };
  const onPick = () => undefined;
  const labels = (container: HTMLElement) => ({
    search: container.querySelector('.search input')?.getAttribute('placeholder'),
    contents: container.querySelector('.sb-title > span')?.textContent,
    notes: container.querySelector('.notes-head > span')?.textContent,
    plan: container.querySelector('.plan-row .name')?.textContent,
    trash: container.querySelector('.sb-trash-head')?.textContent,
  });
  const expected = (lang: string) => {
    const text = (key: MessageKey) => message(lang, key);
    return {
      search: text('search'),
      contents: text('contents'),
      notes: text('notes'),
      plan: text('plan'),
      trash: `${text('trash')} (1)`,
    };
  };

  // Every language whose pack is not part of the main code; each is loaded once, by its own case.
  it.each(['ar', 'ota', 'ku', 'de', 'fr', 'ru', 'ja'])('%s: the tree takes its texts', async (lang) => {
    act(() => libraryStore.setState({ books: [book], activeBookId: 'b', ready: true }));
    const { container } = render(<DeferredContents book={book} lang={lang} onPick={onPick} />);
    const fallback = expected(lang);
    expect(labels(container)).toEqual(fallback);
    await act(() => loadLanguagePack(lang));
    expect(labels(container)).toEqual(expected(lang));
    expect(labels(container)).not.toEqual(fallback);
  });
});
