// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import { useLibrary } from '../../store';
import { importBook } from './importBook';

describe('importBook', () => {
  it('adds one opened book first in the list, one chapter per piece', async () => {
    const before = useLibrary.getState().books;
    const id = await importBook(new File(['Intro\n# One\ntext\n## Two\nmore'], 'Roman.taslak.md'));
    const { books, activeBookId } = useLibrary.getState();
    expect(books).toHaveLength(before.length + 1);
    expect(books.slice(1)).toEqual(before);
    const book = books[0]!;
    expect([book.id, activeBookId]).toEqual([id, id]);
    expect(book.title).toBe('Roman.taslak');
    expect(book.items.map((item) => [item.kind, item.title, item.body, item.dirty, item.versions])).toEqual([
      ['chapter', '', 'Intro\n', true, []],
      ['chapter', '', '# One\ntext\n', true, []],
      ['chapter', '', '## Two\nmore', true, []],
    ]);
    expect(book.activeId).toBe(book.items[0]!.id);
    expect(book.lang).toBeUndefined();
  });

  it('leaves the library as it was when the file is refused', async () => {
    const before = useLibrary.getState().books;
    await expect(importBook(new File([''], 'empty.md'))).rejects.toThrow('empty_document');
    await expect(importBook(new File(['x'], 'x.rtf'))).rejects.toThrow('unsupported_format');
    expect(useLibrary.getState().books).toBe(before);
  });

  it('makes two books of the same file imported twice', async () => {
    const count = useLibrary.getState().books.length;
    const twice = new File(['# Same'], 'same.txt');
    const [a, b] = [await importBook(twice), await importBook(twice)];
    expect(a).not.toBe(b);
    expect(useLibrary.getState().books).toHaveLength(count + 2);
  });
});
