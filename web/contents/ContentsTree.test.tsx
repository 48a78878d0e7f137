// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { libraryStore, type Book, type BookItem } from '../store';
import { ContentsTree } from './ContentsTree';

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
