// The front end's one application store: the open owner's library plus a few
// run-time fields, and the only place where book data changes. Screens call
// the named actions; syncs, import and sample copies call `patch`.
import { create } from 'zustand';
import {
  addItemTo,
  buildBook,
  changeBody,
  editItem,
  moveItemIn,
  purgeItemsIn,
  pushVersion,
  trashItemIn,
  withoutField,
  type NewItemKind,
} from './bookEdits';
import { createPersistence } from './persistence';
import {
  coverFileName,
  defaultLibrary,
  isTrashed,
  normaliseCover,
  type AccountUser,
  type Book,
  type LibrarySnapshot,
  type Settings,
  type SyncState,
  type TextEdit,
  type Version,
  type VersionLabel,
} from './records';
import { deleteMedia, newMediaRef, putMedia } from './storage';

export interface RunTimeState {
  ready: boolean;
  saving: boolean;
  saveError: boolean;
  account: AccountUser | null;
  sync: SyncState;
  remoteTick: number;
}

export interface LibraryActions {
  patch(change: (state: LibraryStore) => Partial<LibraryStore>): void;
  setAccount(user: AccountUser | null): void;
  init(): Promise<void>;
  openBook(id: string | null): void;
  addBook(templateId?: string): string;
  updateBook(id: string, fields: Partial<Book>): void;
  setCover(bookId: string, file: Blob): Promise<void>;
  removeCover(bookId: string): void;
  setAudio(itemId: string, file: File): Promise<void>;
  removeAudio(itemId: string): void;
  trashBook(id: string): void;
  restoreBook(id: string): void;
  purgeBook(id: string): void;
  emptyBookTrash(): void;
  setActive(itemId: string): void;
  addItem(kind: NewItemKind): void;
  setLevel(itemId: string, scene: boolean): void;
  renameItem(itemId: string, title: string): void;
  trashItem(itemId: string): void;
  restoreItem(itemId: string): void;
  purgeItem(itemId: string): void;
  emptyItemTrash(): void;
  moveItem(itemId: string, beforeId: string | null): void;
  /** `edit`, when the caller knows it, says where the text changed (see `TextEdit`). */
  setBody(itemId: string, text: string, edit?: TextEdit): void;
  snapshot(itemId: string, label: VersionLabel): void;
  restore(itemId: string, version: Version): void;
  setSettings(partial: Partial<Settings>): void;
}

export type LibraryStore = LibrarySnapshot & RunTimeState & LibraryActions;

type Change = Partial<LibraryStore>;

/**
 * Blobs whose reference a change removed are deleted only once a write without the reference has
 * committed: deleted at once, a write that then failed or never landed left the stored library
 * pointing at a picture that no longer existed. Deletions are never awaited and never report.
 */
function dropBlobs(ids: readonly string[]): void {
  if (ids.length > 0) persistence.deleteAfterCommit(ids);
}

export const libraryStore = create<LibraryStore>()((set, get) => {
  /**
   * `byWriter` marks the named actions, the writer's own steps; the syncs, import and sample copies
   * come through `patch`, and only the book they open counts as the writer's.
   */
  const savingChange = (change: (state: LibraryStore) => Change, byWriter = true): void => {
    const before = get();
    set(change(before));
    const after = get();
    const open = after.activeBookId;
    if (open !== null && (open !== before.activeBookId || (byWriter && after.books !== before.books))) {
      persistence.noteInHand(open);
    }
    persistence.requestSave();
  };

  /**
   * Replaces one book and keeps every other; the shelf array is new exactly when that book
   * changed, since the sync schedulers start a pass on a new array.
   */
  const editBook = (books: Book[], id: string | null, edit: (book: Book) => Book): Book[] => {
    const index = books.findIndex((book) => book.id === id);
    if (index < 0) return books;
    const edited = edit(books[index]);
    if (edited === books[index]) return books;
    const next = books.slice();
    next[index] = edited;
    return next;
  };

  /** Replaces the open book only; with no book open it still counts as a change of the shelf. */
  const activeBookChange = (edit: (book: Book) => Book, extra?: (state: LibraryStore) => Change): void => {
    savingChange((state) => ({
      books: state.books.some((book) => book.id === state.activeBookId)
        ? editBook(state.books, state.activeBookId, edit)
        : state.books.slice(),
      ...(extra ? extra(state) : {}),
    }));
  };

  const purgeBooks = (ids: readonly string[]): void => {
    savingChange((state) => {
      const doomed = state.books.filter((book) => ids.includes(book.id));
      if (doomed.length === 0) return {};
      dropBlobs(
        doomed.flatMap((book) => [
          ...(book.cover ? [book.cover.id] : []),
          ...book.items.flatMap((item) => (item.audio ? [item.audio.id] : [])),
        ]),
      );
      return {
        books: state.books.filter((book) => !ids.includes(book.id)),
        activeBookId:
          state.activeBookId !== null && ids.includes(state.activeBookId) ? null : state.activeBookId,
        deletedBooks: [
          ...state.deletedBooks,
          ...doomed.filter((book) => book.remote === true).map((book) => book.id),
        ],
        driveTrash: [
          ...state.driveTrash,
          ...doomed.flatMap((book) => (book.drive ? [book.drive.folderId] : [])),
        ],
      };
    });
  };

  const purgeItems = (ids: readonly string[]): void => {
    const state = get();
    const open = state.books.find((book) => book.id === state.activeBookId);
    if (!open || ids.length === 0) {
      savingChange(() => ({}));
      return;
    }
    const purged = purgeItemsIn(open, ids);
    dropBlobs(purged.mediaIds);
    activeBookChange(
      () => purged.book,
      (current) => ({ driveTrash: [...current.driveTrash, ...purged.driveTrash] }),
    );
  };

  return {
    ...defaultLibrary,
    ready: false,
    saving: false,
    saveError: false,
    account: null,
    sync: { status: 'off', last: null },
    remoteTick: 0,

    patch: (change) => savingChange(change, false),

    setAccount: (user) => set({ account: user, sync: { status: user ? 'idle' : 'off', last: null } }),

    init: () => persistence.init(),

    openBook: (id) =>
      savingChange((state) => {
        const book = state.books.find((candidate) => candidate.id === id);
        const marked = book?.mark ? book.items.find((item) => item.id === book.mark?.item) : undefined;
        if (!book || !marked || isTrashed(marked) || marked.id === book.activeId) {
          return { activeBookId: id };
        }
        return {
          activeBookId: id,
          books: editBook(state.books, book.id, (b) => ({ ...b, activeId: marked.id })),
        };
      }),

    addBook: (templateId) => {
      const book = buildBook(get().settings.lang, templateId);
      savingChange((state) => ({ books: [book, ...state.books], activeBookId: book.id }));
      return book.id;
    },

    updateBook: (id, fields) =>
      savingChange((state) => ({
        books: editBook(state.books, id, (book) => ({ ...book, ...fields, metaDirty: true })),
      })),

    setCover: async (bookId, file) => {
      const cover = await normaliseCover(file);
      const ref = newMediaRef(cover, coverFileName(cover, file instanceof File ? file.name : ''), {
        up: true,
      });
      await putMedia(ref.id, cover);
      // The book may have been purged while the picture was being stored.
      if (!get().books.some((book) => book.id === bookId)) void deleteMedia(ref.id);
      savingChange((state) => ({
        books: editBook(state.books, bookId, (book) => {
          if (book.cover) dropBlobs([book.cover.id]);
          return { ...book, cover: book.cover?.drive ? { ...ref, drive: book.cover.drive } : ref };
        }),
      }));
    },

    removeCover: (bookId) =>
      savingChange((state) => {
        const old = state.books.find((book) => book.id === bookId)?.cover;
        if (!old) return {};
        dropBlobs([old.id]);
        return {
          books: editBook(state.books, bookId, (book) => withoutField(book, 'cover')),
          ...(old.drive ? { driveTrash: [...state.driveTrash, old.drive.fileId] } : {}),
        };
      }),

    setAudio: async (itemId, file) => {
      const ref = newMediaRef(file, file.name, { up: true });
      await putMedia(ref.id, file);
      const now = get();
      const open = now.books.find((book) => book.id === now.activeBookId);
      if (!open?.items.some((item) => item.id === itemId)) void deleteMedia(ref.id);
      activeBookChange((book) =>
        editItem(book, itemId, (item) => {
          if (item.audio) dropBlobs([item.audio.id]);
          return { ...item, audio: item.audio?.drive ? { ...ref, drive: item.audio.drive } : ref };
        }),
      );
    },

    removeAudio: (itemId) => {
      const state = get();
      const open = state.books.find((book) => book.id === state.activeBookId);
      const old = open?.items.find((item) => item.id === itemId)?.audio;
      if (old) dropBlobs([old.id]);
      activeBookChange(
        (book) => (old ? editItem(book, itemId, (item) => withoutField(item, 'audio')) : book),
        (current) => (old?.drive ? { driveTrash: [...current.driveTrash, old.drive.fileId] } : {}),
      );
    },

    trashBook: (id) =>
      savingChange((state) => ({
        books: editBook(state.books, id, (book) => ({ ...book, trashed: Date.now() })),
        activeBookId: state.activeBookId === id ? null : state.activeBookId,
      })),

    restoreBook: (id) =>
      savingChange((state) => ({
        books: editBook(state.books, id, (book) => withoutField(book, 'trashed')),
      })),

    purgeBook: (id) => purgeBooks([id]),

    emptyBookTrash: () =>
      purgeBooks(
        get()
          .books.filter(isTrashed)
          .map((book) => book.id),
      ),

    setActive: (itemId) => activeBookChange((book) => ({ ...book, activeId: itemId })),

    addItem: (kind) => {
      const lang = get().settings.lang;
      activeBookChange((book) => addItemTo(book, kind, lang));
    },

    setLevel: (itemId, scene) =>
      activeBookChange((book) => {
        const edited = editItem(book, itemId, (item) => {
          if (item.kind !== 'chapter') return item;
          const plain = withoutField(item, 'level');
          return scene ? { ...plain, level: 2, dirty: true } : { ...plain, dirty: true };
        });
        return { ...edited, orderDirty: true };
      }),

    renameItem: (itemId, title) =>
      activeBookChange((book) => editItem(book, itemId, (item) => ({ ...item, title, dirty: true }))),

    trashItem: (itemId) => activeBookChange((book) => trashItemIn(book, itemId, Date.now())),

    restoreItem: (itemId) =>
      activeBookChange((book) => ({
        ...editItem(book, itemId, (item) => withoutField(item, 'trashed')),
        orderDirty: true,
      })),

    purgeItem: (itemId) => purgeItems([itemId]),

    emptyItemTrash: () => {
      const state = get();
      const open = state.books.find((book) => book.id === state.activeBookId);
      purgeItems(open ? open.items.filter(isTrashed).map((item) => item.id) : []);
    },

    moveItem: (itemId, beforeId) => {
      const state = get();
      const open = state.books.find((book) => book.id === state.activeBookId);
      if (!open || moveItemIn(open, itemId, beforeId) === open) {
        savingChange(() => ({}));
        return;
      }
      activeBookChange((book) => moveItemIn(book, itemId, beforeId));
    },

    setBody: (itemId, text, edit) => {
      const state = get();
      const open = state.books.find((book) => book.id === state.activeBookId);
      const item = open?.items.find((candidate) => candidate.id === itemId);
      if (!item) return;
      const change = changeBody(item, text, state.daily, Date.now(), edit);
      if (!change) return;
      activeBookChange(
        (book) => editItem(book, itemId, () => change.item),
        () => ({ daily: change.daily }),
      );
    },

    snapshot: (itemId, label) =>
      activeBookChange((book) =>
        editItem(book, itemId, (item) => ({
          ...item,
          versions: pushVersion(item.versions, { t: Date.now(), body: item.body, label }),
        })),
      ),

    restore: (itemId, version) =>
      activeBookChange((book) =>
        editItem(book, itemId, (item) => {
          const now = Date.now();
          return {
            ...item,
            versions: pushVersion(item.versions, { t: now, body: item.body, label: 'restore' }),
            body: version.body,
            updated: now,
            dirty: true,
          };
        }),
      ),

    setSettings: (partial) => savingChange((state) => ({ settings: { ...state.settings, ...partial } })),
  };
});

/** The selector hook for screens: `useLibrary(selector)` redraws when the picked part changes. */
export const useLibrary = libraryStore;

const persistence = createPersistence(libraryStore);

export const requestSave = persistence.requestSave;
export const saveLibrary = persistence.saveLibrary;
export const flushSaves = persistence.flushSaves;
export const switchOwner = persistence.switchOwner;
export const libraryGeneration = persistence.libraryGeneration;
export const watchPageLifecycle = persistence.watchPageLifecycle;

if (typeof window !== 'undefined' && typeof document !== 'undefined') {
  watchPageLifecycle(window, document);
}
