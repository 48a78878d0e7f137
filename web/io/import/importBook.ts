import { newId, useLibrary, type BookItem } from '../../store';
import { nextTask } from '../nextTask';
import { readImportFile } from './readImportFile';

/**
 * Makes a new book of a .md, .txt or .docx file and opens it; resolves with the book's id. The file
 * is read completely before anything is created, so a refused file leaves the library as it was.
 * The book is made by one action and filled by one `patch`, so it is saved once.
 */
export async function importBook(file: File): Promise<string> {
  const { title, chunks } = await readImportFile(file);
  await nextTask();
  const now = Date.now();
  const items: BookItem[] = chunks.map((body) => ({
    id: newId(),
    kind: 'chapter',
    title: '',
    body,
    updated: now,
    versions: [],
    dirty: true,
  }));
  const store = useLibrary.getState();
  const bookId = store.addBook();
  store.patch((state) => ({
    books: state.books.map((book) =>
      book.id === bookId ? { ...book, title, items, activeId: items[0]!.id } : book,
    ),
  }));
  return bookId;
}
