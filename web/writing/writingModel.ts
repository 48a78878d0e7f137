import { isNoteOrPlan, isTrashed, liveItems, manuscriptItems, type Book, type BookItem } from '../store';

/** The chapter the writing view shows: the book's `activeId`, when that names a live chapter. */
export function openChapter(book: Book): BookItem | undefined {
  return book.items.find((item) => item.id === book.activeId && item.kind === 'chapter' && !isTrashed(item));
}

/**
 * Where the chapter arrows lead. Notes and the plan page through one another; everything else pages
 * through the manuscript, scenes and conflict copies included, so the arrows never jump between the
 * two kinds of page.
 */
export function chapterNavTargets(book: Book, open: BookItem): { prev?: BookItem; next?: BookItem } {
  const pool = isNoteOrPlan(open) ? liveItems(book).filter(isNoteOrPlan) : manuscriptItems(book);
  const chapters = pool.filter((item) => item.kind === 'chapter');
  const at = chapters.findIndex((item) => item.id === open.id);
  return {
    prev: at > 0 ? chapters[at - 1] : undefined,
    next: at >= 0 && at < chapters.length - 1 ? chapters[at + 1] : undefined,
  };
}

/**
 * The editor's identity. It changes on a chapter switch, on a reload the frame asks for (a version
 * restore, a bookmark jump) and when a sync or an owner switch replaced the text from outside; it
 * never changes while the writer types, so typing never rebuilds the editor.
 */
export function editorDocId(chapterId: string, reloads: number, remoteTick: number): string {
  return [chapterId, reloads, remoteTick].join(':');
}

/** Whether the window is wide enough for the sidebar to sit beside the editor. */
export function isWideWindow(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(min-width: 861px)').matches;
}

/** The left-edge zone that makes the sidebar peek: below the title bar, at the very edge. */
export function isPeekZone(x: number, y: number): boolean {
  return x < 14 && y > 60;
}
