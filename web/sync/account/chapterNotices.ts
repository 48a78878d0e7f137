// A page-long list of chapters a sync changed under the writer, each noted once and shown until the
// writer closes its notice. Both syncs keep one: the account sync for texts it replaced, the Drive
// sync for chapters it moved to the trash.
import { create } from 'zustand';

export interface NoticedChapter {
  /** The owner of the library the chapter is in, so that another library's notice never shows. */
  owner: string | null;
  bookId: string;
  itemId: string;
}

const sameChapter = (a: NoticedChapter, b: NoticedChapter) =>
  a.owner === b.owner && a.bookId === b.bookId && a.itemId === b.itemId;

/** A store of noticed chapters with its two changes: note (each chapter once) and dismiss. */
export function createChapterNotices() {
  const useChapters = create<{ chapters: NoticedChapter[] }>(() => ({ chapters: [] }));
  const note = (owner: string | null, bookId: string, itemIds: readonly string[]): void => {
    if (itemIds.length === 0) return;
    const { chapters } = useChapters.getState();
    const fresh = itemIds
      .map((itemId) => ({ owner, bookId, itemId }))
      .filter((entry) => !chapters.some((known) => sameChapter(known, entry)));
    if (fresh.length > 0) useChapters.setState({ chapters: [...chapters, ...fresh] });
  };
  const dismiss = (entry: NoticedChapter): void => {
    const { chapters } = useChapters.getState();
    useChapters.setState({ chapters: chapters.filter((known) => !sameChapter(known, entry)) });
  };
  return { useChapters, note, dismiss };
}
