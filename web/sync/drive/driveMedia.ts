// Covers and narration recordings travel both ways in both sync modes: a newer file in Drive
// replaces the local one, a file found only in Drive is taken over, a local one marked for upload
// goes up. A cover's bytes are fetched at once; a narration taken over stays in Drive as a link.
import {
  deleteMedia,
  getMedia,
  libraryStore,
  newId,
  putMedia,
  type Book,
  type BookItem,
  type MediaRef,
} from '../../store';
import { DriveError } from './failures';
import { driveDownloadBlob, driveFileInfo, driveUploadResumable, type DriveFile } from './driveClient';
import { QB, narrationFileName, readBookFolder } from './layout';

export interface MediaFileSync {
  /** The local reference the decision is made on. */
  ref: MediaRef | undefined;
  /** This slot's file in the book folder's listing. */
  file: DriveFile | undefined;
  /** The name the Drive file should carry. */
  name: string;
  properties: Record<string, string>;
  folderId: string;
  /** Every file of the book folder's listing (not in the Drive trash). */
  listing: DriveFile[];
  /** Download the bytes of a file taken over from Drive (covers) or keep only a link (narration). */
  eager: boolean;
  /** The folder holds no chapter file: a missing media file then says nothing about Drive. */
  noRemote: boolean;
  read(): MediaRef | undefined;
  write(ref: MediaRef | undefined): void;
  /** Throws when the pass must stop: no request and no write after a disconnect or owner change. */
  check?: () => void;
}

function freshRef(file: DriveFile): MediaRef {
  return {
    id: newId(),
    name: file.name,
    type: file.mimeType,
    size: Number(file.size ?? 0) || 0,
    drive: { fileId: file.id, version: file.version },
  };
}

/** Takes a Drive file over into a fresh ref; with `eager`, its bytes are stored before the ref exists. */
async function takeOver(file: DriveFile, eager: boolean, check: () => void): Promise<MediaRef> {
  const ref = freshRef(file);
  if (eager) {
    check();
    const blob = await driveDownloadBlob(file.id);
    check();
    await putMedia(ref.id, blob);
  }
  return ref;
}

const noCheck = () => undefined;

type LinkPlace = 'trashed-here' | 'elsewhere' | 'unknown';

/**
 * Where a linked file that this folder's listing lacks has gone. Only a file that Drive still
 * holds in this folder's trash counts as deleted by the writer in Drive; a file that is gone for
 * good, lies in another folder or in another Google account's Drive (the folder was replaced, the
 * library was connected to another account) leaves the local copy the only one there is.
 */
async function linkPlace(fileId: string, folderId: string): Promise<LinkPlace> {
  try {
    const info = await driveFileInfo(fileId);
    if (!info.parents.includes(folderId)) return 'elsewhere';
    return info.trashed ? 'trashed-here' : 'unknown';
  } catch (error) {
    if (error instanceof DriveError && error.status === 404) return 'elsewhere';
    throw error;
  }
}

async function upload(sync: MediaFileSync, ref: MediaRef, target: string | null): Promise<void> {
  const blob = await getMedia(ref.id);
  // A ref whose blob is missing stays marked and is tried again by every later pass.
  if (!blob) return;
  const typed = blob.type === ref.type ? blob : new Blob([blob], { type: ref.type });
  const metadata = {
    name: sync.name,
    mimeType: ref.type,
    appProperties: sync.properties,
    ...(target === null ? { parents: [sync.folderId] } : {}),
  };
  (sync.check ?? noCheck)();
  const reply = await driveUploadResumable(target, metadata, typed);
  (sync.check ?? noCheck)();
  const current = sync.read();
  if (current?.id !== ref.id) return;
  sync.write({ ...current, up: false, drive: { fileId: reply.id, version: reply.version } });
}

export async function syncMediaFile(sync: MediaFileSync): Promise<void> {
  const { ref, file } = sync;
  const check = sync.check ?? noCheck;
  const link = ref?.drive;
  // An upload goes to the linked file only while that file lies in this folder: a link into a
  // replaced folder or another account's Drive would fail with 404 on every pass, and that failure
  // would end the pass before every later book.
  const linkListed = link !== undefined && sync.listing.some((listed) => listed.id === link.fileId);

  if (ref && (ref.up || !link)) {
    await upload(sync, ref, linkListed ? link!.fileId : (file?.id ?? null));
    return;
  }

  if (!ref && file) {
    const fresh = await takeOver(file, sync.eager, check);
    if (sync.read()) {
      if (sync.eager) await deleteMedia(fresh.id);
      return;
    }
    sync.write(fresh);
    return;
  }

  if (ref && link && file && (file.id !== link.fileId || file.version !== link.version)) {
    const fresh = await takeOver(file, sync.eager, check);
    if (sync.read()?.id === ref.id) {
      sync.write(fresh);
      await deleteMedia(ref.id);
    } else if (sync.eager) {
      await deleteMedia(fresh.id);
    }
    return;
  }

  if (ref && link && !file && !linkListed) {
    check();
    const place = await linkPlace(link.fileId, sync.folderId);
    check();
    if (place === 'trashed-here') {
      // Moved to the Drive trash from this folder: the writer removed it in Drive, and Drive's trash
      // still holds a copy. A folder without chapter files says nothing about what the writer did.
      if (!sync.noRemote && sync.read()?.id === ref.id) {
        sync.write(undefined);
        await deleteMedia(ref.id);
      }
    } else if (place === 'elsewhere') {
      // A stale link counts as none: the local blob goes up into this folder instead of being lost.
      await upload(sync, ref, null);
    }
  }
}

function updateBook(bookId: string, change: (book: Book) => Book): void {
  libraryStore.getState().patch((state) => ({
    books: state.books.map((book) => (book.id === bookId ? change(book) : book)),
  }));
}

function withMedia<T extends Book | BookItem>(
  record: T,
  field: 'cover' | 'audio',
  ref: MediaRef | undefined,
): T {
  const copy = { ...record } as T & { cover?: MediaRef; audio?: MediaRef };
  if (ref) copy[field] = ref;
  else delete copy[field];
  return copy;
}

function currentBook(bookId: string): Book | undefined {
  return libraryStore.getState().books.find((book) => book.id === bookId);
}

/** Syncs a book's cover, then the narration of each of its chapters, in book order. */
export async function syncBookMedia(
  bookId: string,
  folderId: string,
  listing: DriveFile[],
  emptyFolder: boolean,
  check: () => void = noCheck,
): Promise<void> {
  const book = currentBook(bookId);
  if (!book) return;
  const folder = readBookFolder(listing);

  await syncMediaFile({
    ref: book.cover,
    file: folder.cover,
    name: book.cover?.name ?? '',
    properties: { [QB.kind]: 'cover', [QB.book]: bookId },
    folderId,
    listing,
    eager: true,
    noRemote: emptyFolder,
    check,
    read: () => currentBook(bookId)?.cover,
    write: (ref) => updateBook(bookId, (current) => withMedia(current, 'cover', ref)),
  });

  const chapters = (currentBook(bookId)?.items ?? []).filter((item) => item.kind === 'chapter');
  const currentItem = (itemId: string) => currentBook(bookId)?.items.find((item) => item.id === itemId);
  for (const [index, chapter] of chapters.entries()) {
    const item = currentItem(chapter.id);
    const file = folder.narrations.get(chapter.id);
    if (!item || (!item.audio && !file)) continue;
    await syncMediaFile({
      ref: item.audio,
      file,
      name: narrationFileName(index + 1, item.audio?.name ?? file?.name ?? ''),
      properties: { [QB.kind]: 'audio', [QB.audio]: item.id },
      folderId,
      listing,
      eager: false,
      noRemote: emptyFolder,
      check,
      read: () => currentItem(chapter.id)?.audio,
      write: (ref) =>
        updateBook(bookId, (current) => ({
          ...current,
          items: current.items.map((entry) =>
            entry.id === chapter.id ? withMedia(entry, 'audio', ref) : entry,
          ),
        })),
    });
  }
}
