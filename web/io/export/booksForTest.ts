// Small books for the writers' tests: a chapter holding `body` and a book around items, each with
// fresh ids and whatever else a test sets.
import type { Book, BookItem } from '../../store';

export function chapter(body: string, extra: Partial<BookItem> = {}): BookItem {
  return { id: crypto.randomUUID(), kind: 'chapter', title: '', body, updated: 0, versions: [], ...extra };
}

export function book(items: BookItem[], extra: Partial<Book> = {}): Book {
  return {
    id: crypto.randomUUID(),
    title: 'T',
    author: 'A',
    lang: 'en',
    created: 0,
    items,
    activeId: '',
    ...extra,
  };
}
