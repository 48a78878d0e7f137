// One book's Drive sync and the pass over the whole library. Mirror mode (an account is signed in)
// copies chapters and metadata to Drive and takes nothing back but covers and narration; two-way
// mode (no account) also adopts what other devices put in Drive, with conflict copies when a
// chapter changed on both sides. Every store change goes through `patch`, applied to the store's
// state of that moment; `check` ends the call when the library changed owner or was disconnected.
import { CONFLICT_TITLE, libraryStore, type Book, type BookItem, type ItemDriveLink } from '../../store';
import { bodyHash, changeHash } from './changeHash';
import {
  driveCreateFolder,
  driveDownloadText,
  driveList,
  drivePatch,
  driveUploadMultipart,
  type DriveFile,
  type DriveMetadata,
} from './driveClient';
import { syncBookMedia } from './driveMedia';
import { noteDriveTrashedChapters } from './trashedChapters';
import { AUTH, DISCONNECTED, DriveError, LIBRARY_CHANGED, TIMED_OUT, isDriveFailure } from './failures';
import { unsentDriveBooks } from './driveState';
import type { UnsentBook } from '../unsentBooks';
import {
  CHAPTER_MIME,
  META_FILE_NAME,
  META_MIME,
  QB,
  ROOT_FOLDER_NAME,
  bookFolderName,
  chapterFileName,
  driveSafeName,
  readBookFolder,
  rootValue,
} from './layout';
import { bookMetaHash, bookMetaText, parseBookMetaDocument } from './metaDocument';
import { childFoldersQuery, childrenQuery, rootFolderQuery } from './queries';
import {
  applyBookResults,
  chapterStep,
  compareOutcome,
  conflictCopy,
  hasResults,
  staleConflictMark,
  type BookResults,
  type DrivePull,
} from './bookMerge';

/** Throws when the pass must stop writing: the owner changed or the library was disconnected. */
export type PassCheck = () => void;

/** What a call knows of a chapter file: as listed, or as its upload in this call left it. */
type KnownFile = Pick<DriveFile, 'id' | 'name' | 'version' | 'appProperties'>;

function currentBook(bookId: string): Book | undefined {
  return libraryStore.getState().books.find((book) => book.id === bookId);
}

function replaceBook(bookId: string, change: (book: Book) => Book): void {
  libraryStore.getState().patch((state) => ({
    books: state.books.map((book) => (book.id === bookId ? change(book) : book)),
  }));
}

function chapterMetadata(item: BookItem, position: number, file: DriveFile | undefined, folderId: string) {
  const appProperties: Record<string, string | null> = { [QB.id]: item.id, [QB.kind]: 'chapter' };
  if (item.title === CONFLICT_TITLE) appProperties[QB.conflict] = '1';
  // Drive merges properties on update: an accepted copy's mark has to be removed explicitly.
  else if (file && staleConflictMark(item, file)) appProperties[QB.conflict] = null;
  const metadata: DriveMetadata = {
    name: chapterFileName(item, position),
    mimeType: CHAPTER_MIME,
    appProperties,
  };
  if (!file) metadata.parents = [folderId];
  return metadata;
}

export async function syncBookWithDrive(
  bookId: string,
  rootId: string,
  folders: DriveFile[],
  check: PassCheck,
): Promise<void> {
  const book = currentBook(bookId);
  if (!book) return;
  const mirror = libraryStore.getState().account !== null;

  let folder =
    folders.find((candidate) => candidate.id === book.drive?.folderId) ??
    folders.find((candidate) => candidate.appProperties?.[QB.book] === bookId);
  if (!folder) {
    check();
    folder = await driveCreateFolder(bookFolderName(book.title), rootId, { [QB.book]: bookId });
    folders.push(folder);
  }
  const folderId = folder.id;

  check();
  const listing = readBookFolder(await driveList(childrenQuery(folderId)));
  const validLink = book.drive?.folderId === folderId ? book.drive : undefined;
  const results: BookResults = {
    folderId,
    validLink,
    newLinks: new Map(),
    pulls: [],
    adopted: [],
    vanished: new Map(),
    accepted: new Set(),
    metaHashAtStart: bookMetaHash(book),
  };
  // The name and version each chapter file has in Drive as far as this call knows, by item id.
  const fileNames = new Map<string, KnownFile>();
  for (const [itemId, file] of listing.chapters) fileNames.set(itemId, file);
  const chapters = book.items.filter((item) => item.kind === 'chapter');

  const upload = async (item: BookItem, position: number, file: DriveFile | undefined, hash: string) => {
    check();
    const metadata = chapterMetadata(item, position, file, folderId);
    const reply = await driveUploadMultipart(file?.id ?? null, metadata, item.body, CHAPTER_MIME);
    results.newLinks.set(item.id, { fileId: reply.id, version: reply.version, hash });
    fileNames.set(item.id, {
      id: reply.id,
      name: metadata.name ?? '',
      version: reply.version,
      appProperties: item.title === CONFLICT_TITLE ? { [QB.conflict]: '1' } : undefined,
    });
  };

  for (const [index, item] of chapters.entries()) {
    const position = index + 1;
    const remote = listing.chapters.get(item.id);
    const link = validLink ? item.drive : undefined;
    const hash = bodyHash(item);
    const step = chapterStep({ remote, link, hash, emptyFolder: listing.emptyFolder, mirror });
    if (step === 'vanished') results.vanished.set(item.id, hash);
    else if (step === 'create') await upload(item, position, undefined, hash);
    else if (step === 'upload') await upload(item, position, remote, hash);
    else if (step === 'compare' && remote) {
      check();
      const text = await driveDownloadText(remote.id);
      const driveLink: ItemDriveLink = { fileId: remote.id, version: remote.version, hash: changeHash(text) };
      const localChanged = !link || hash !== link.hash;
      const outcome = compareOutcome(text, item.body, localChanged, mirror);
      if (outcome === 'link') results.newLinks.set(item.id, driveLink);
      else if (outcome === 'upload') await upload(item, position, remote, hash);
      else {
        const pull: DrivePull = { id: item.id, expect: hash, body: text, link: driveLink };
        if (outcome === 'conflict') pull.copy = conflictCopy(item.body, Date.now());
        results.pulls.push(pull);
      }
      // Another device accepted this conflict copy and cleared the mark of its file.
      if (
        !mirror &&
        item.title === CONFLICT_TITLE &&
        link?.fileId === remote.id &&
        remote.appProperties?.[QB.conflict] !== '1'
      ) {
        results.accepted.add(item.id);
      }
    }
  }

  if (!mirror) {
    const chapterIds = new Set(chapters.map((item) => item.id));
    for (const [itemId, file] of listing.chapters) {
      if (chapterIds.has(itemId)) continue;
      check();
      const text = await driveDownloadText(file.id);
      results.adopted.push({
        id: itemId,
        kind: 'chapter',
        title: file.appProperties?.[QB.conflict] === '1' ? CONFLICT_TITLE : '',
        body: text,
        updated: Date.now(),
        versions: [],
        dirty: true,
        drive: { fileId: file.id, version: file.version, hash: changeHash(text) },
      });
    }
  }

  const metaFile = listing.meta;
  const metaChangedHere = validLink?.metaHash !== undefined && results.metaHashAtStart !== validLink.metaHash;
  const metaKnown = validLink?.metaFileId === metaFile?.id && validLink?.metaVersion === metaFile?.version;
  // An adopted chapter takes its place from Drive's document, also when that document was read
  // before the chapter's file arrived (a conflict copy goes up one pass after the document naming
  // it): left at the end, it would go back up in this device's order and move on every device.
  const placeAdopted = results.adopted.length > 0;
  if (!mirror && metaFile && (!metaKnown || placeAdopted) && !metaChangedHere) {
    check();
    const text = await driveDownloadText(metaFile.id);
    results.meta = { fileId: metaFile.id, version: metaFile.version, doc: parseBookMetaDocument(text) };
  }

  check();
  if (hasResults(book, results)) {
    let movedToTrash: string[] = [];
    libraryStore.getState().patch((state) => {
      let openChanged = false;
      const books = state.books.map((entry) => {
        if (entry.id !== bookId) return entry;
        const applied = applyBookResults(entry, results, Date.now());
        // Only the open book's editor shows a chapter; recreating it for another book would only
        // cost the writer the cursor.
        openChanged = applied.openChanged && state.activeBookId === bookId;
        movedToTrash = applied.movedToTrash;
        return applied.book;
      });
      return openChanged ? { books, remoteTick: state.remoteTick + 1 } : { books };
    });
    noteDriveTrashedChapters(libraryStore.getState().owner, bookId, movedToTrash);
  }

  check();
  await renameChapterFiles(bookId, fileNames, check);

  check();
  const written = currentBook(bookId);
  if (!written) return;
  const metaHash = bookMetaHash(written);
  if (!written.drive?.metaFileId || written.drive.metaHash !== metaHash) {
    const reply = await driveUploadMultipart(
      metaFile?.id ?? null,
      {
        name: META_FILE_NAME,
        mimeType: META_MIME,
        appProperties: { [QB.kind]: 'meta', [QB.book]: bookId },
        ...(metaFile ? {} : { parents: [folderId] }),
      },
      bookMetaText(written),
      META_MIME,
    );
    check();
    replaceBook(bookId, (entry) => ({
      ...entry,
      drive: { folderId, metaFileId: reply.id, metaVersion: reply.version, metaHash },
    }));
  }

  check();
  await syncBookMedia(bookId, folderId, listing.files, listing.emptyFolder, check);

  const title = driveSafeName(currentBook(bookId)?.title ?? '');
  if (title !== '' && title !== folder.name) {
    check();
    await drivePatch(folderId, { name: title });
    folder.name = title;
  }
}

/**
 * Gives every chapter file its name by the chapter's place in the book as this call left it: with
 * the chapters deleted for good on another device gone and Drive's order applied. Names taken from
 * the book as the call began were put back by the next pass, and two devices renamed the same files
 * back and forth after every deletion or move. A rename moves the file's version, which the link
 * takes, so the next pass does not download the text to compare it.
 */
async function renameChapterFiles(
  bookId: string,
  fileNames: Map<string, KnownFile>,
  check: PassCheck,
): Promise<void> {
  const book = currentBook(bookId);
  if (!book) return;
  const renamed = new Map<string, { fileId: string; from: string; to: string }>();
  const chapters = book.items.filter((item) => item.kind === 'chapter');
  for (const [index, item] of chapters.entries()) {
    const file = fileNames.get(item.id);
    if (!file) continue;
    const name = chapterFileName(item, index + 1);
    const staleMark = staleConflictMark(item, file);
    if (file.name === name && !staleMark) continue;
    check();
    const reply = await drivePatch(file.id, {
      name,
      ...(staleMark ? { appProperties: { [QB.conflict]: null } } : {}),
    });
    renamed.set(item.id, { fileId: file.id, from: file.version, to: reply.version });
  }
  if (renamed.size === 0) return;
  check();
  replaceBook(bookId, (entry) => ({
    ...entry,
    items: entry.items.map((item) => {
      const versions = renamed.get(item.id);
      // Only a link to the version this call saw is moved on; any other still has to be compared.
      const link = item.drive;
      if (!versions || link?.fileId !== versions.fileId || link.version !== versions.from) return item;
      return { ...item, drive: { ...link, version: versions.to } };
    }),
  }));
}

/**
 * One pass over the library, after a token was had: the trash queue first (so the listings no
 * longer see what the writer deleted for good), the root folder, the book folders, the stubs of
 * books another device made (two-way only), then every book in library order.
 */
export async function runDrivePass(check: PassCheck): Promise<void> {
  for (const id of [...libraryStore.getState().driveTrash]) {
    check();
    try {
      await drivePatch(id, { trashed: true });
    } catch (error) {
      if (!(error instanceof DriveError && error.status === 404)) throw error;
    }
    check();
    libraryStore
      .getState()
      .patch((state) => ({ driveTrash: state.driveTrash.filter((entry) => entry !== id) }));
  }

  const root = rootValue(libraryStore.getState().owner);
  check();
  let rootFolder = (await driveList(rootFolderQuery(root)))[0];
  if (!rootFolder) {
    check();
    rootFolder = await driveCreateFolder(ROOT_FOLDER_NAME, null, { [QB.root]: root });
  }
  check();
  const folders = await driveList(childFoldersQuery(rootFolder.id));
  check();

  if (libraryStore.getState().account === null) {
    const known = new Set(libraryStore.getState().books.map((book) => book.id));
    const stubs: Book[] = [];
    for (const folder of folders) {
      const bookId = folder.appProperties?.[QB.book];
      if (bookId === undefined || known.has(bookId)) continue;
      known.add(bookId);
      stubs.push({
        id: bookId,
        title: folder.name,
        author: '',
        created: Date.now(),
        items: [],
        activeId: '',
        drive: { folderId: folder.id },
      });
    }
    if (stubs.length > 0) libraryStore.getState().patch((state) => ({ books: [...state.books, ...stubs] }));
  }

  // A book that fails does not hold back the ones behind it: the pass goes on, and the next pass
  // takes it last, so that a manuscript too big for the line never strands a small edit.
  await unsentDriveBooks.sendInTurn(
    libraryStore.getState().owner,
    libraryStore.getState().books.map((book) => book.id),
    async (id) => {
      check();
      await syncBookWithDrive(id, rootFolder.id, folders, check);
    },
    (error) => {
      if (!isBookFailure(error)) return undefined;
      check();
      // A wait Drive asked for holds for every book.
      const waitAsked =
        error instanceof DriveError && (error.retryAfterMs !== undefined || error.status === 429);
      return { ...unsentReason(error), endsPass: waitAsked || !isOnline() };
    },
  );
}

function isOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

/**
 * Whether a failure is one book's own, after which the pass goes on: not a token that ran out (the
 * pass is run again with a new one), nor the end of the library's or the connection's pass.
 */
function isBookFailure(error: unknown): boolean {
  return (
    !isDriveFailure(error, AUTH) &&
    !isDriveFailure(error, LIBRARY_CHANGED) &&
    !isDriveFailure(error, DISCONNECTED)
  );
}

/** Why a book could not be sent, as the writer is told it. */
function unsentReason(error: unknown): Omit<UnsentBook, 'bookId'> {
  if (error instanceof DriveError) return { reason: 'refused', status: error.status };
  if (isDriveFailure(error, TIMED_OUT)) return { reason: 'timed_out' };
  // A JSON answer that does not parse.
  if (error instanceof SyntaxError) return { reason: 'unreadable' };
  return { reason: 'unreachable' };
}
