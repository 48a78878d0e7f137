// Chapters whose text the account sync replaced with another device's while this device's text was
// on its way: the writer's text is safe in the chapter's versions, but a text that changes in the
// editor with no word would look lost. The notices live as long as the page; the versions are
// what lasts.
import { createChapterNotices, type NoticedChapter } from './chapterNotices';

export type ReplacedChapter = NoticedChapter;

const replaced = createChapterNotices();

export const useReplacedChapters = replaced.useChapters;
/** Notes each replaced chapter once; a chapter replaced again keeps its one notice. */
export const noteReplacedChapters = replaced.note;
export const dismissReplacedChapter = replaced.dismiss;
