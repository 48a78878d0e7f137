// A book for the sign-in and sign-out tests: one chapter holding `body`, open, titled by its id.
import type { Book } from '../../store';

export function oneChapterBook(id: string, body: string): Book {
  return {
    id,
    title: id,
    author: '',
    created: 0,
    items: [{ id: id + '-c', kind: 'chapter', title: '', body, updated: 0, versions: [] }],
    activeId: id + '-c',
  };
}
