// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchEditorForStart } from './boot';
import { OPENS_BOOK_KEY } from './persistentFlag';

const preloadEditor = vi.fn(() => Promise.resolve());
const storedOpenBook = vi.fn<() => Promise<boolean>>();
vi.mock('../writing/LazyEditor', () => ({ preloadEditor: () => preloadEditor() }));
vi.mock('../store', async (original) => ({
  ...(await original<typeof import('../store')>()),
  storedOpenBook: () => storedOpenBook(),
}));

afterEach(() => {
  localStorage.clear();
  preloadEditor.mockClear();
  storedOpenBook.mockReset();
});

describe('fetchEditorForStart', () => {
  it('fetches the editor at once when the last page showed a book, without asking the database', () => {
    localStorage.setItem(OPENS_BOOK_KEY, '1');
    fetchEditorForStart();
    expect(preloadEditor).toHaveBeenCalledTimes(1);
    expect(storedOpenBook).not.toHaveBeenCalled();
  });

  it.each([
    ['the last page showed the shelf, the stored library opens a book', '0', true, 1],
    ['no flag yet (a first start), the stored library opens a book', null, true, 1],
    ['no flag yet, the stored library opens on the shelf', null, false, 0],
    ['the last page showed the shelf and so does the stored library', '0', false, 0],
  ])('%s', async (_case, flag, opens, fetches) => {
    if (flag !== null) localStorage.setItem(OPENS_BOOK_KEY, flag);
    storedOpenBook.mockResolvedValue(opens);
    fetchEditorForStart();
    expect(preloadEditor).not.toHaveBeenCalled();
    await vi.waitFor(() => expect(storedOpenBook).toHaveBeenCalledTimes(1));
    await Promise.resolve();
    expect(preloadEditor).toHaveBeenCalledTimes(fetches);
  });
});
