// Chapters that the Drive sync moved to their book's item trash because their file left Drive by
// another road than this program (trashed or deleted in Drive's own pages, or replaced by another
// tool). The text is safe in the trash, but a chapter that leaves the contents with no word looks
// lost, and on the writer's other devices it goes to the trash too. The notices live as long as
// the page; the trash is what lasts.
import { createChapterNotices, type NoticedChapter } from '../account';

export type DriveTrashedChapter = NoticedChapter;

const trashed = createChapterNotices();

export const useDriveTrashedChapters = trashed.useChapters;
/** Notes each chapter once, however many passes find its file gone. */
export const noteDriveTrashedChapters = trashed.note;
export const dismissDriveTrashedChapter = trashed.dismiss;
