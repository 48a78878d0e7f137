// The decisions of a book's Drive sync, kept apart from the requests so that every combination of
// local side, Drive side and last synced state can be read and tested as a table: what to do with
// one chapter, and how the results of one book's call go into the book in a single store change.
import {
  CONFLICT_TITLE,
  MAX_VERSIONS,
  makeItem,
  newId,
  pickActiveChapter,
  withLiveChapter,
  type Book,
  type BookDriveLink,
  type BookItem,
  type GenreId,
  type ItemDriveLink,
} from '../../store';
import { bodyHash, changeHash } from './changeHash';
import type { DriveFile } from './driveClient';
import { QB } from './layout';
import { bookMetaHash, type BookMetaDocument, type MetaDocItem } from './metaDocument';

/** True when every line is blank or a Markdown heading: such a side loses against one with text. */
export function isOnlyHeadings(text: string): boolean {
  return text.split('\n').every((line) => {
    const trimmed = line.trim();
    return trimmed === '' || /^#{1,6}\s/.test(trimmed);
  });
}

export interface ChapterSides {
  /** The chapter's file in the book folder, if any. */
  remote: DriveFile | undefined;
  /** The chapter's link, counted only under the book's valid link. */
  link: ItemDriveLink | undefined;
  /** The chapter's body hash as the call took it. */
  hash: string;
  emptyFolder: boolean;
  mirror: boolean;
}

/**
 * What the call does with one chapter before any download: nothing; note it as deleted in Drive;
 * upload it (a new file or over the existing one); or download Drive's text and `compare`.
 */
export type ChapterStep = 'nothing' | 'vanished' | 'create' | 'upload' | 'compare';

export function chapterStep({ remote, link, hash, emptyFolder, mirror }: ChapterSides): ChapterStep {
  if (!remote) {
    // A folder without any chapter file says nothing about what was deleted in Drive.
    if (!mirror && link && !emptyFolder && hash === link.hash) return 'vanished';
    return 'create';
  }
  const remoteChanged = !link || link.fileId !== remote.id || link.version !== remote.version;
  const localChanged = !link || hash !== link.hash;
  if (!remoteChanged && !localChanged) return 'nothing';
  if (mirror) {
    // Mirror mode owns the text, but uploading whenever Drive's version moved made two devices
    // overwrite each other's identical uploads on every pass. When only Drive moved (or nothing
    // is linked yet) the text is compared first, and an equal text is merely linked.
    return link && localChanged ? 'upload' : 'compare';
  }
  return remoteChanged ? 'compare' : 'upload';
}

/** After a download: link the equal texts, take Drive's text, upload ours, or keep both. */
export type CompareOutcome = 'link' | 'pull' | 'upload' | 'conflict';

export function compareOutcome(
  driveText: string,
  localBody: string,
  localChanged: boolean,
  mirror: boolean,
): CompareOutcome {
  if (driveText === localBody) return 'link';
  if (mirror) return 'upload';
  if (!localChanged || isOnlyHeadings(localBody)) return 'pull';
  if (isOnlyHeadings(driveText)) return 'upload';
  return 'conflict';
}

/** A text taken from Drive, applied only while the chapter still holds the body it was decided on. */
export interface DrivePull {
  id: string;
  expect: string;
  body: string;
  link: ItemDriveLink;
  copy?: BookItem;
}

export function conflictCopy(body: string, now: number): BookItem {
  return {
    id: newId(),
    kind: 'chapter',
    title: CONFLICT_TITLE,
    body,
    updated: now,
    versions: [],
    dirty: true,
  };
}

/** Everything one book's call brings back, applied to the book as it stands when the call ends. */
export interface BookResults {
  folderId: string;
  validLink: BookDriveLink | undefined;
  newLinks: Map<string, ItemDriveLink>;
  pulls: DrivePull[];
  adopted: BookItem[];
  vanished: Map<string, string>;
  /** Conflict copies whose mark another device cleared in Drive: the copy was accepted there. */
  accepted: Set<string>;
  /** The metadata document read from Drive, with the file and version it came from. */
  meta?: { fileId: string; version: string; doc: BookMetaDocument | undefined };
  /** bookMetaHash of the book when the call took it. */
  metaHashAtStart: string;
}

export function hasResults(book: Book, results: BookResults): boolean {
  return (
    results.newLinks.size > 0 ||
    results.pulls.length > 0 ||
    results.adopted.length > 0 ||
    results.vanished.size > 0 ||
    results.accepted.size > 0 ||
    results.meta !== undefined ||
    book.drive?.folderId !== results.folderId
  );
}

function withoutLink(item: BookItem): BookItem {
  const copy = { ...item };
  delete copy.drive;
  return copy;
}

function pullInto(item: BookItem, pull: DrivePull, now: number): BookItem {
  const versions =
    item.body.trim() === ''
      ? item.versions
      : [{ t: now, body: item.body, label: 'drive' as const }, ...item.versions].slice(0, MAX_VERSIONS);
  return { ...item, versions, body: pull.body, updated: now, dirty: true, drive: pull.link };
}

/** The canonical hash of a document as read, taken the way bookMetaHash takes a book's. */
function documentHash(doc: BookMetaDocument): string {
  const items: MetaDocItem[] = doc.items.map((entry) => ({
    id: entry.id,
    kind: entry.kind,
    ...(entry.level ? { level: entry.level } : {}),
    ...(entry.kind === 'part' ? { title: entry.title ?? '' } : {}),
    ...(entry.trashed ? { trashed: entry.trashed } : {}),
  }));
  const canonical = {
    format: doc.format,
    v: 1,
    id: doc.id,
    title: doc.title,
    author: doc.author,
    ...(doc.genre ? { genre: doc.genre } : {}),
    ...(doc.lang ? { lang: doc.lang } : {}),
    ...(doc.trashed ? { trashed: doc.trashed } : {}),
    items,
  };
  return changeHash(JSON.stringify(canonical));
}

function isMetaItem(value: unknown): value is MetaDocItem {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.id === 'string' && (entry.kind === 'part' || entry.kind === 'chapter');
}

function fromDocument(item: BookItem, entry: MetaDocItem): BookItem {
  const next: BookItem = { ...item };
  delete next.level;
  delete next.trashed;
  if (entry.level === 2) next.level = 2;
  if (typeof entry.trashed === 'number' && entry.trashed) next.trashed = entry.trashed;
  if (item.kind === 'part' && typeof entry.title === 'string') next.title = entry.title;
  return next;
}

function newPart(entry: MetaDocItem, now: number): BookItem {
  const part: BookItem = {
    ...makeItem('part', typeof entry.title === 'string' ? entry.title : ''),
    id: entry.id,
    updated: now,
  };
  if (typeof entry.trashed === 'number' && entry.trashed) part.trashed = entry.trashed;
  return part;
}

/** Drive's document wins: its order, levels, trash marks and part titles, then its book details. */
function applyWholeDocument(book: Book, doc: BookMetaDocument, now: number): Book {
  const byId = new Map(book.items.map((item) => [item.id, item]));
  const placed = new Set<string>();
  const items: BookItem[] = [];
  for (const entry of doc.items.filter(isMetaItem)) {
    if (placed.has(entry.id)) continue;
    const item = byId.get(entry.id);
    if (item) {
      items.push(fromDocument(item, entry));
      placed.add(entry.id);
    } else if (entry.kind === 'part') {
      items.push(newPart(entry, now));
      placed.add(entry.id);
    }
  }
  for (const item of book.items) {
    if (!placed.has(item.id) && item.kind === 'chapter') items.push(item);
  }
  const next: Book = { ...book, items, metaDirty: true, orderDirty: true };
  if (typeof doc.title === 'string' && doc.title !== '') next.title = doc.title;
  if (typeof doc.author === 'string') next.author = doc.author;
  if (typeof doc.genre === 'string' && doc.genre !== '') next.genre = doc.genre as GenreId;
  if (typeof doc.lang === 'string' && doc.lang !== '') next.lang = doc.lang;
  delete next.trashed;
  if (typeof doc.trashed === 'number' && doc.trashed) next.trashed = doc.trashed;
  return next;
}

/**
 * With nothing synced before (a first connection, or one after the links were dropped) nobody can
 * tell which side changed the structure, and Drive's document winning whole dropped the parts
 * and reordered the chapters written on this device meanwhile. The book keeps its own items,
 * order and details; what only Drive has (its parts and the chapters adopted from its files) is
 * placed after the item that precedes it in Drive's order.
 */
function mergeDocument(book: Book, doc: BookMetaDocument, local: Set<string>, now: number): Book {
  const byId = new Map(book.items.map((item) => [item.id, item]));
  const items = book.items.filter((item) => local.has(item.id));
  const placed = new Set(items.map((item) => item.id));
  let after: string | undefined;
  for (const entry of doc.items.filter(isMetaItem)) {
    if (placed.has(entry.id)) {
      if (local.has(entry.id)) after = entry.id;
      continue;
    }
    const existing = byId.get(entry.id);
    let item: BookItem | undefined;
    if (existing) item = fromDocument(existing, entry);
    else if (entry.kind === 'part') item = newPart(entry, now);
    if (!item) continue;
    const at = after === undefined ? 0 : items.findIndex((candidate) => candidate.id === after) + 1;
    items.splice(at, 0, item);
    placed.add(item.id);
    after = item.id;
  }
  for (const item of book.items) if (!placed.has(item.id)) items.push(item);
  return { ...book, items, metaDirty: true, orderDirty: true };
}

export interface AppliedResults {
  book: Book;
  /** The open chapter got a new text or went away: the editor must show the store's text anew. */
  openChanged: boolean;
  /** Chapters this call moved to the item trash because their file left Drive: the writer is told. */
  movedToTrash: string[];
}

/** Applies one call's results to the book as it stands in the store now. */
export function applyBookResults(current: Book, results: BookResults, now: number): AppliedResults {
  const { validLink } = results;
  // Drive's document is applied only over the details the call started from: one the writer
  // changed meanwhile would be overwritten, so it waits for the next pass, which finds the change.
  const metaUnchanged = bookMetaHash(current) === results.metaHashAtStart;
  let openChanged = false;
  let items = current.items.slice();
  const linked = new Set<string>();

  for (const pull of results.pulls) {
    const at = items.findIndex((item) => item.id === pull.id);
    if (at < 0 || bodyHash(items[at]) !== pull.expect) continue;
    items[at] = pullInto(items[at], pull, now);
    linked.add(pull.id);
    if (pull.copy) items.splice(at + 1, 0, pull.copy);
    if (pull.id === current.activeId) openChanged = true;
  }

  for (const item of results.adopted) {
    if (items.some((existing) => existing.id === item.id)) continue;
    items.push(item);
    linked.add(item.id);
  }

  // A chapter whose file left Drive while its text stayed as it was here. When Drive's document
  // no longer names it, another device deleted it for good, and so does this one. Otherwise
  // something else took the file (another tool, or the writer in Drive's own pages) and this text
  // may be the only copy left: it goes to the item trash, where the writer can restore it, and
  // without its link the next pass puts it back in Drive.
  const doc = results.meta?.doc;
  const named = doc ? new Set(doc.items.filter(isMetaItem).map((entry) => entry.id)) : undefined;
  const keptInTrash = new Map<string, number>();
  const movedToTrash: string[] = [];
  items = items.flatMap((item) => {
    const expected = results.vanished.get(item.id);
    if (expected === undefined || bodyHash(item) !== expected) return [item];
    if (named && !named.has(item.id)) {
      if (item.id === current.activeId) openChanged = true;
      return [];
    }
    const kept = { ...withoutLink(item), trashed: item.trashed ?? now };
    keptInTrash.set(item.id, kept.trashed);
    if (item.trashed === undefined) movedToTrash.push(item.id);
    return [kept];
  });

  items = items.map((item) => {
    let next = item;
    const link = results.newLinks.get(item.id);
    if (link && !linked.has(item.id)) {
      next = { ...next, drive: link };
      linked.add(item.id);
    }
    if (results.accepted.has(item.id) && next.title === CONFLICT_TITLE) next = { ...next, title: '' };
    if (!validLink && !linked.has(item.id) && next.drive) next = withoutLink(next);
    return next;
  });

  let book: Book = { ...current, items };
  const applied = metaUnchanged ? doc : undefined;
  let appliedHash: string | undefined;
  if (applied) {
    if (validLink?.metaHash === undefined && current.items.length > 0) {
      const adopted = new Set(results.adopted.map((item) => item.id));
      const local = new Set(book.items.filter((item) => !adopted.has(item.id)).map((item) => item.id));
      book = mergeDocument(book, applied, local, now);
      // What was kept from this device is not in Drive yet: the document goes up when they differ.
      appliedHash = documentHash(applied);
    } else {
      book = applyWholeDocument(book, applied, now);
    }
    if (keptInTrash.size > 0) {
      // The document still shows these chapters live; the trash marks set here win over it and
      // go up with the next document.
      book.items = book.items.map((item) => {
        const trashed = keptInTrash.get(item.id);
        return trashed === undefined ? item : { ...item, trashed };
      });
      appliedHash = documentHash(applied);
    }
  }

  book = { ...book, items: withLiveChapter(book.items) };
  book.activeId = pickActiveChapter(book.items, book.activeId);
  if (book.activeId !== current.activeId) openChanged = true;

  const link: BookDriveLink = { folderId: results.folderId };
  if (validLink?.metaFileId) link.metaFileId = validLink.metaFileId;
  const noted = metaUnchanged ? results.meta?.version : undefined;
  const metaVersion = noted ?? validLink?.metaVersion;
  if (metaVersion !== undefined) link.metaVersion = metaVersion;
  if (applied && results.meta) {
    link.metaFileId = results.meta.fileId;
    link.metaHash = appliedHash ?? bookMetaHash(book);
  } else if (validLink?.metaHash !== undefined) {
    link.metaHash = validLink.metaHash;
  }
  book.drive = link;
  return { book, openChanged, movedToTrash };
}

/** The chapter file's conflict mark no longer matches the chapter: the copy was accepted here. */
export function staleConflictMark(item: BookItem, file: Pick<DriveFile, 'appProperties'>): boolean {
  return file.appProperties?.[QB.conflict] === '1' && item.title !== CONFLICT_TITLE;
}
