// Chapters that the Drive sync moved to their book's item trash because their file left Drive by
// another road than this program (trashed or deleted in Drive's own pages, or replaced by another
// tool). The text is safe in the trash, but a chapter that leaves the contents with no word looks
// lost, and on the writer's other devices it goes to the trash too. The notices live as long as
// the page; the trash is what lasts.
import { create } from 'zustand';

export interface DriveTrashedChapter {
  /** The owner of the library the chapter is in, so that another library's notice never shows. */
  owner: string | null;
  bookId: string;
  itemId: string;
}

export const useDriveTrashedChapters = create<{ chapters: DriveTrashedChapter[] }>(() => ({ chapters: [] }));

const sameChapter = (a: DriveTrashedChapter, b: DriveTrashedChapter) =>
  a.owner === b.owner && a.bookId === b.bookId && a.itemId === b.itemId;

/** Notes each chapter once, however many passes find its file gone. */
export function noteDriveTrashedChapters(
  owner: string | null,
  bookId: string,
  itemIds: readonly string[],
): void {
  const { chapters } = useDriveTrashedChapters.getState();
  const fresh = itemIds
    .map((itemId) => ({ owner, bookId, itemId }))
    .filter((entry) => !chapters.some((known) => sameChapter(known, entry)));
  if (fresh.length > 0) useDriveTrashedChapters.setState({ chapters: [...chapters, ...fresh] });
}

export function dismissDriveTrashedChapter(entry: DriveTrashedChapter): void {
  const { chapters } = useDriveTrashedChapters.getState();
  useDriveTrashedChapters.setState({ chapters: chapters.filter((known) => !sameChapter(known, entry)) });
}
