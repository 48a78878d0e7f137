// Chapters whose text the account sync replaced with another device's while this device's text was
// on its way: the writer's text is safe in the chapter's versions, but a text that changes in the
// editor with no word would look lost. The notices live as long as the page; the versions are
// what lasts.
import { create } from 'zustand';

export interface ReplacedChapter {
  /** The owner of the library the chapter is in, so that another account's notice never shows. */
  owner: string | null;
  bookId: string;
  itemId: string;
}

export const useReplacedChapters = create<{ chapters: ReplacedChapter[] }>(() => ({ chapters: [] }));

const same = (a: ReplacedChapter, b: ReplacedChapter) =>
  a.owner === b.owner && a.bookId === b.bookId && a.itemId === b.itemId;

/** Notes each replaced chapter once; a chapter replaced again keeps its one notice. */
export function noteReplacedChapters(owner: string | null, bookId: string, itemIds: readonly string[]): void {
  if (itemIds.length === 0) return;
  const { chapters } = useReplacedChapters.getState();
  const fresh = itemIds
    .map((itemId) => ({ owner, bookId, itemId }))
    .filter((entry) => !chapters.some((known) => same(known, entry)));
  if (fresh.length > 0) useReplacedChapters.setState({ chapters: [...chapters, ...fresh] });
}

export function dismissReplacedChapter(entry: ReplacedChapter): void {
  const { chapters } = useReplacedChapters.getState();
  useReplacedChapters.setState({ chapters: chapters.filter((known) => !same(known, entry)) });
}
