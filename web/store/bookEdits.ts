// Pure edits of one book, the heart of the store's actions. Each builds new
// records only along the path to the change, so that screens and the sync
// schedulers can skip everything else by reference.
import { isTurkishFamily, message } from '../i18n';
// The template data modules directly, not the templates folder's index: that index also
// carries the sample copies, which call back into this store.
import { guideFor } from '../templates/guides';
import { templateNotes } from '../templates/notes';
import { findTemplate } from '../templates/templates';
import {
  MAX_VERSIONS,
  NOTE_TITLE,
  PLAN_TITLE,
  chapterWithGuide,
  countEditedItem,
  editChangesNothing,
  editFits,
  keepFirstLine,
  makeBook,
  makeItem,
  pickActiveChapter,
  todayKey,
  withLiveChapter,
  type Book,
  type BookItem,
  type DailyCount,
  type TextEdit,
  type Version,
} from './records';

/** Automatic versions are taken at most once per five minutes of typing. */
export const AUTO_VERSION_GAP = 300_000;

export type NewItemKind = 'part' | 'chapter' | 'scene' | 'note' | 'plan';

export function pushVersion(versions: Version[], version: Version): Version[] {
  return [version, ...versions].slice(0, MAX_VERSIONS);
}

/** Replaces the item with that id by `edit` of it; the book is untouched when no item matches. */
export function editItem(book: Book, id: string, edit: (item: BookItem) => BookItem): Book {
  const index = book.items.findIndex((item) => item.id === id);
  if (index < 0) return book;
  const items = book.items.slice();
  items[index] = edit(items[index]);
  return { ...book, items };
}

export function withoutField<T extends object, K extends keyof T>(record: T, field: K): T {
  if (!(field in record)) return record;
  const copy = { ...record };
  delete copy[field];
  return copy;
}

/** A new book, blank or made from a template, with its texts in the interface language. */
export function buildBook(lang: string, templateId?: string): Book {
  const book = makeBook(message(lang, 'untitledBook'), lang);
  const template = templateId !== undefined && templateId !== 'bos' ? findTemplate(templateId) : undefined;
  if (!template) return book;
  const column = isTurkishFamily(lang) ? 0 : 1;
  const items: BookItem[] = template.items.map((entry) => {
    if (entry.k === 'part') return makeItem('part', entry.t[column]);
    if (entry.k === 'scene') return { ...makeItem('chapter'), level: 2 };
    const guide = guideFor(entry.t[0]);
    return makeItem('chapter', '', chapterWithGuide(entry.t[column], guide?.[column]));
  });
  for (const note of templateNotes[template.id] ?? []) {
    items.push(makeItem('chapter', NOTE_TITLE, chapterWithGuide(note[column], note[column + 2])));
  }
  return {
    ...book,
    genre: template.genre,
    template: template.id,
    items,
    activeId: items.find((item) => item.kind === 'chapter')?.id ?? '',
  };
}

function planBody(lang: string): string {
  return (
    chapterWithGuide(message(lang, 'plan'), message(lang, 'planGuide')) +
    '## ' +
    message(lang, 'planSummary') +
    '\n\n\n\n' +
    '## ' +
    message(lang, 'planOutline') +
    '\n\n' +
    '1. \n'
  );
}

function newItemOfKind(kind: NewItemKind, lang: string): BookItem {
  switch (kind) {
    case 'part':
      return makeItem('part', message(lang, 'newPart'));
    case 'scene':
      return { ...makeItem('chapter'), level: 2 };
    case 'note':
      return makeItem('chapter', NOTE_TITLE, '# ' + message(lang, 'newNote') + '\n\n');
    case 'plan':
      return makeItem('chapter', PLAN_TITLE, planBody(lang));
    default:
      return makeItem('chapter', '', '# ' + message(lang, 'newChapter') + '\n\n');
  }
}

/** A scene joins the open chapter, after the scenes that already follow it; the rest go last. */
export function addItemTo(book: Book, kind: NewItemKind, lang: string): Book {
  const item = newItemOfKind(kind, lang);
  const items = book.items.slice();
  let at = items.length;
  if (kind === 'scene') {
    const open = items.findIndex((candidate) => candidate.id === book.activeId);
    if (open >= 0) {
      at = open + 1;
      while (at < items.length && items[at].level === 2) at += 1;
    }
  }
  items.splice(at, 0, item);
  return { ...book, items, activeId: kind === 'part' ? book.activeId : item.id, orderDirty: true };
}

export function trashItemIn(book: Book, id: string, now: number): Book {
  const edited = editItem(book, id, (item) => ({ ...item, trashed: now }));
  const items = withLiveChapter(edited.items);
  return { ...edited, items, activeId: pickActiveChapter(items, book.activeId), orderDirty: true };
}

export function moveItemIn(book: Book, id: string, beforeId: string | null): Book {
  const from = book.items.findIndex((item) => item.id === id);
  if (from < 0 || id === beforeId) return book;
  const items = book.items.slice();
  const [moved] = items.splice(from, 1);
  const before = beforeId === null ? -1 : items.findIndex((item) => item.id === beforeId);
  items.splice(before < 0 ? items.length : before, 0, moved);
  return { ...book, items, orderDirty: true };
}

export interface PurgedItems {
  book: Book;
  /** Drive files to trash, per purged item in book order: its file, then its narration's. */
  driveTrash: string[];
  /** Narration blobs to delete. */
  mediaIds: string[];
}

export function purgeItemsIn(book: Book, ids: readonly string[]): PurgedItems {
  const doomed = new Set(ids);
  const purged = book.items.filter((item) => doomed.has(item.id));
  const removed = [...(book.removed ?? [])];
  const driveTrash: string[] = [];
  for (const item of purged) {
    if (item.seq !== undefined && item.seq !== null) removed.push({ id: item.id, seq: item.seq });
    if (item.drive) driveTrash.push(item.drive.fileId);
    if (item.audio?.drive) driveTrash.push(item.audio.drive.fileId);
  }
  const items = withLiveChapter(book.items.filter((item) => !doomed.has(item.id)));
  const next: Book = { ...book, items, activeId: pickActiveChapter(items, book.activeId), orderDirty: true };
  if (removed.length > 0 || book.removed) next.removed = removed;
  return {
    book: next,
    driveTrash,
    mediaIds: purged.flatMap((item) => (item.audio ? [item.audio.id] : [])),
  };
}

export interface BodyChange {
  item: BookItem;
  daily: DailyCount;
}

/** The new item and daily count for a typed change, or null when the text is unchanged. */
export function changeBody(
  item: BookItem,
  text: string,
  daily: DailyCount,
  now: number,
  edit?: TextEdit,
): BodyChange | null {
  // Two long texts are compared only when the editor could not say where they differ: reading a
  // text it joined from pieces copies all of it.
  const known = edit !== undefined && editFits(edit, item.body.length, text.length);
  if (known ? editChangesNothing(edit) : item.body === text) return null;
  const newest = item.versions[0]?.t ?? 0;
  const versions =
    now - newest > AUTO_VERSION_GAP && item.body.trim() !== ''
      ? pushVersion(item.versions, { t: now, body: item.body })
      : item.versions;
  const today = todayKey();
  const before = daily.date === today ? daily.words : 0;
  const next: BookItem = { ...item, body: text, updated: now, versions, dirty: true };
  const difference = countEditedItem(item, next, edit);
  if (known) keepFirstLine(item, next, edit.from);
  return {
    item: next,
    daily: { date: today, words: Math.max(0, before + difference) },
  };
}
