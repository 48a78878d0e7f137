// How a library looks in the writer's Drive: the names its folders and files get and the private
// application properties by which the program finds them again. Names are for people browsing their
// Drive; the program itself never finds anything by name.
import { CONFLICT_TITLE, displayTitle, type BookItem } from '../../store';
import type { DriveFile } from './driveClient';

export const ROOT_FOLDER_NAME = 'Quillborne';
export const BOOK_FOLDER_FALLBACK = 'Kitap';
export const META_FILE_NAME = 'kitap.json';
export const CHAPTER_MIME = 'text/markdown';
export const META_MIME = 'application/json';

const CHAPTER_NAME_FALLBACK = 'bolum';
const CONFLICT_SUFFIX = ' (çakışan kopya)';
const NAME_LIMIT = 60;

/** The application property keys and the values of `qbKind`. */
export const QB = {
  root: 'qbRoot',
  book: 'qbBook',
  kind: 'qbKind',
  id: 'qbId',
  conflict: 'qbConflict',
  audio: 'qbAudio',
} as const;

export type DriveKind = 'chapter' | 'meta' | 'cover' | 'audio';

/** The `qbRoot` value of a library: its owner's account, or the guest library. */
export function rootValue(owner: string | null): string {
  return owner ? 'acct:' + owner : '1';
}

// Characters that Drive or a common file system would refuse or misread, and the C0 controls.
// eslint-disable-next-line no-control-regex
const unsafeCharacters = /[\\/:*?"<>|\u0000-\u001f]/g;

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

export function driveSafeName(text: string): string {
  const clean = text.replace(unsafeCharacters, ' ').replace(/\s+/gu, ' ').trim();
  if (clean.length <= NAME_LIMIT) return clean;
  // A cut between the two halves of a surrogate pair would leave a lone half, which Drive stores as
  // a replacement character: the name would then differ from ours on every pass and be renamed again
  // and again. The cut steps back before such a pair instead.
  const cut = isHighSurrogate(clean.charCodeAt(NAME_LIMIT - 1)) ? NAME_LIMIT - 1 : NAME_LIMIT;
  return clean.slice(0, cut);
}

function positionText(position: number): string {
  return String(position).padStart(2, '0');
}

/** `position` counts every chapter-kind item of the book from 1, trashed ones, notes and the plan included. */
export function chapterFileName(item: BookItem, position: number): string {
  const title = driveSafeName(displayTitle(item, '')) || CHAPTER_NAME_FALLBACK;
  const suffix = item.title === CONFLICT_TITLE ? CONFLICT_SUFFIX : '';
  return `${positionText(position)}-${title}${suffix}.md`;
}

export function narrationFileName(position: number, name: string): string {
  const extension = /\.[^.]+$/.exec(name);
  const base = extension ? name.slice(0, extension.index) : name;
  return `${positionText(position)}-${driveSafeName(base)}${extension ? extension[0] : ''}`;
}

export function bookFolderName(title: string): string {
  return driveSafeName(title) || BOOK_FOLDER_FALLBACK;
}

/** What one book folder holds, read by application properties; a later duplicate wins. */
export interface BookFolderListing {
  files: DriveFile[];
  meta?: DriveFile;
  cover?: DriveFile;
  chapters: Map<string, DriveFile>;
  narrations: Map<string, DriveFile>;
  /** No file carries `qbId`: an empty folder is never taken as Drive having deleted anything. */
  emptyFolder: boolean;
}

export function readBookFolder(files: DriveFile[]): BookFolderListing {
  const listing: BookFolderListing = { files, chapters: new Map(), narrations: new Map(), emptyFolder: true };
  for (const file of files) {
    const properties = file.appProperties ?? {};
    const kind = properties[QB.kind];
    if (kind === 'meta' && !listing.meta) listing.meta = file;
    if (kind === 'cover' && !listing.cover) listing.cover = file;
    const itemId = properties[QB.id];
    if (itemId !== undefined) {
      listing.chapters.set(itemId, file);
      listing.emptyFolder = false;
    }
    const audioOf = properties[QB.audio];
    if (audioOf !== undefined) listing.narrations.set(audioOf, file);
  }
  return listing;
}
