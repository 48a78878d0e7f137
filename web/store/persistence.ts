// Keeps a copy of the open owner's library in the web engine's database: written at most once per
// 600 ms burst and one write at a time, flushed when the page goes away, and swapped on an owner
// switch. A write never replaces a library that another page wrote after this one read it (the two
// are merged), what the page holds when it unloads is journalled synchronously, and a library that
// could not be read is read again rather than written over.
import type { StoreApi } from 'zustand';
import { isUiLanguage, langFromQuery } from '../i18n';
import type { LibraryStore } from './libraryStore';
import {
  BLANK_CHAPTER_BODY,
  defaultLibrary,
  makeItem,
  newId,
  pickActiveChapter,
  todayKey,
  toSnapshot,
  type AccountUser,
  type Book,
  type BookItem,
  type LibrarySnapshot,
  type Settings,
  type ThemeId,
} from './records';
import { noteGuestBooksKept } from './guestBooksKept';
import {
  deleteMedia,
  journalHoldsChanges,
  journalOf,
  libraryKey,
  libraryStorage,
  makeDebouncer,
  makeSaveQueue,
  loadLibraryMerge,
  noteTrashedOpenChapter,
  planWrite,
  readJournals,
  removeJournal,
  replayJournals,
  storageStatus,
  writeJournal,
  type JournalStorage,
  type StoredLibrary,
} from './storage';

export const SAVE_DELAY = 600;

const legacyThemes: Record<string, ThemeId> = { green: 'light', night: 'dark' };

/**
 * A write held back because the stored library under its key could not be read:
 * writing over it would replace the writer's whole library with the one that
 * happened to be in memory.
 */
export class LibraryHeldBack extends Error {
  constructor(key: string) {
    super('the library under ' + key + ' was not read; not writing over it');
    this.name = 'LibraryHeldBack';
  }
}

export interface Persistence {
  requestSave(): void;
  saveLibrary(): void;
  flushSaves(): Promise<void>;
  init(): Promise<void>;
  switchOwner(user: AccountUser | null): Promise<void>;
  libraryGeneration(): number;
  /** Deletes media blobs once a write that no longer refers to them has committed. */
  deleteAfterCommit(ids: readonly string[]): void;
  /**
   * Notes that the writer had a book of the open library in hand (opened it, or wrote in it) since
   * that library was loaded; a switch away from the guest library says where such a book stays.
   */
  noteInHand(bookId: string): void;
  /**
   * Journals and writes pending changes at once when the page is hidden or closed, asks before
   * leaving while a write is pending, and follows other pages' writes; returns the unsubscriber.
   */
  watchPageLifecycle(win: EventTarget, doc: EventTarget & { visibilityState: string }): () => void;
}

export interface PersistenceEnv {
  /** Where the unload journal goes; null when the page has no such storage. */
  journalStorage(): JournalStorage | null;
}

const pageStorage = (): JournalStorage | null => {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
};

/** Settings as stored, repaired: missing fields take their defaults, legacy and unknown ids are replaced. */
export function repairSettings(stored: Partial<Settings> | undefined): Settings {
  const settings: Settings = { ...defaultLibrary.settings, ...(stored ?? {}) };
  const legacy = legacyThemes[settings.theme as string];
  if (legacy) settings.theme = legacy;
  if (!isUiLanguage(settings.lang)) settings.lang = defaultLibrary.settings.lang;
  return settings;
}

/**
 * An item with the fields every screen and action relies on. Older or hand-edited records may lack
 * them (an item without `versions` made every keystroke throw); a sound item is kept as it is.
 */
function repairItem(item: BookItem, created: number): BookItem {
  if (
    Array.isArray(item.versions) &&
    typeof item.title === 'string' &&
    typeof item.body === 'string' &&
    typeof item.updated === 'number' &&
    (item.kind === 'part' || item.kind === 'chapter')
  ) {
    return item;
  }
  return {
    ...item,
    kind: item.kind === 'part' ? 'part' : 'chapter',
    title: typeof item.title === 'string' ? item.title : '',
    body: typeof item.body === 'string' ? item.body : '',
    updated: typeof item.updated === 'number' ? item.updated : created,
    versions: Array.isArray(item.versions) ? item.versions : [],
  };
}

function repairBook(book: Book): Book {
  const created = typeof book.created === 'number' ? book.created : 0;
  const stored: BookItem[] = Array.isArray(book.items) ? book.items : [];
  let items = stored.map((item) => repairItem(item, created));
  if (items.every((item, at) => item === stored[at])) items = stored;
  const sound =
    items === book.items &&
    typeof book.title === 'string' &&
    typeof book.author === 'string' &&
    typeof book.activeId === 'string' &&
    typeof book.created === 'number';
  if (sound) return book;
  if (items.length === 0) items = [makeItem('chapter', '', BLANK_CHAPTER_BODY)];
  return {
    ...book,
    title: typeof book.title === 'string' ? book.title : '',
    author: typeof book.author === 'string' ? book.author : '',
    created,
    items,
    activeId: pickActiveChapter(items, typeof book.activeId === 'string' ? book.activeId : ''),
  };
}

/** A stored library as every owner's loads it: settings, daily count, lists and records repaired. */
export function repairLibrary(
  stored: LibrarySnapshot | undefined,
  fallback: LibrarySnapshot = defaultLibrary,
): LibrarySnapshot {
  const library = stored ?? fallback;
  const today = todayKey();
  const books = Array.isArray(library.books) ? library.books : [];
  const repaired = books.map(repairBook);
  return {
    books: repaired.every((book, at) => book === books[at]) ? books : repaired,
    activeBookId: library.activeBookId ?? null,
    settings: repairSettings(library.settings),
    daily: library.daily?.date === today ? library.daily : { date: today, words: 0 },
    deletedBooks: library.deletedBooks ?? [],
    owner: library.owner ?? null,
    driveTrash: library.driveTrash ?? [],
  };
}

function paramName(pair: string): string {
  const name = pair.split('=', 1)[0].replace(/\+/g, ' ');
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

/**
 * The query without its `lang` parameters. The other parameters are kept byte for byte: a
 * round trip through URLSearchParams would re-encode them (a "%20" would come back as "+").
 */
export function queryWithoutLang(search: string): string {
  const pairs = search.replace(/^\?/, '').split('&');
  const kept = pairs.filter((pair) => paramName(pair) !== 'lang');
  const query = kept.join('&');
  return query === '' ? '' : '?' + query;
}

function dropLangFromAddress(): void {
  if (typeof location === 'undefined' || typeof history === 'undefined') return;
  const url = new URL(location.href);
  history.replaceState(history.state, '', url.pathname + queryWithoutLang(url.search) + url.hash);
}

/** A write of the library, or a look at whether another page wrote a newer one. */
type Job = { kind: 'write'; snapshot: LibrarySnapshot; mark: number; loads: number } | { kind: 'refresh' };

/** What the database holds for a key as far as this page knows: the library and its revision. */
interface Base {
  library: LibrarySnapshot;
  /** Null while the stored library could not be read: nothing may be written under the key. */
  rev: number | null;
  /** Read from the first layout: the next write writes every part, then deletes the old value. */
  legacy: boolean;
  /** Read from an older parted layout: the next write writes every part. */
  rewrite?: boolean;
}

const RETRY_FIRST_MS = 1000;
const RETRY_MAX_MS = 30_000;

function changedSince(base: LibrarySnapshot, now: LibrarySnapshot): boolean {
  return (
    base.books !== now.books ||
    base.settings !== now.settings ||
    base.daily !== now.daily ||
    base.deletedBooks !== now.deletedBooks ||
    base.driveTrash !== now.driveTrash ||
    base.activeBookId !== now.activeBookId
  );
}

function referencedMedia(library: LibrarySnapshot): Set<string> {
  const ids = new Set<string>();
  for (const book of library.books) {
    if (book.cover) ids.add(book.cover.id);
    for (const item of book.items) if (item.audio) ids.add(item.audio.id);
  }
  return ids;
}

export function createPersistence(
  store: StoreApi<LibraryStore>,
  env: PersistenceEnv = { journalStorage: pageStorage },
): Persistence {
  const pageId = newId();
  let currentKey = libraryKey(null);
  // The guest key starts unread: a save asked for before `init` has read the stored library would
  // otherwise write the default library over it.
  const bases = new Map<string, Base>([
    [currentKey, { library: toSnapshot(store.getState()), rev: null, legacy: false }],
  ]);
  let initDone = false;
  let saveGeneration = 0;
  let generation = 0;
  let switchChain: Promise<void> = Promise.resolve();
  let lastWriteFailed = false;
  /** Snapshots taken so far; a snapshot's mark tells what happened before it was taken. */
  let taken = 0;
  /** Libraries loaded so far: a snapshot taken before the latest load does not hold that library. */
  let loads = 0;
  /** The mark before which this page's journal was written, or null when it has none. */
  let journalMark: number | null = null;
  let replayed: { ids: string[]; mark: number } | null = null;
  let pendingBlobs: { id: string; mark: number }[] = [];
  let retryTimer: ReturnType<typeof setTimeout> | null = null;
  let retryDelay = RETRY_FIRST_MS;
  let channel: BroadcastChannel | null = null;
  /** The books of the open library that the writer opened or wrote in since it was loaded. */
  let inHand = new Set<string>();

  const journalStorage = (): JournalStorage | null => {
    try {
      return env.journalStorage();
    } catch {
      return null;
    }
  };

  /** The stored library, repaired, with the journals of unloaded pages put back where newer. */
  const prepare = (key: string, stored: StoredLibrary | undefined, fallback: LibrarySnapshot) => {
    const repaired = repairLibrary(stored?.library, fallback);
    const storage = journalStorage();
    const journals = storage ? readJournals(storage, key).filter((entry) => entry.id !== pageId) : [];
    const library = replayJournals(
      repaired,
      journals.map((entry) => entry.journal),
      stored?.rev ?? 0,
    );
    if (storage && journals.length > 0) {
      const ids = journals.map((entry) => entry.id);
      if (library === repaired) for (const id of ids) removeJournal(storage, id);
      else replayed = { ids, mark: taken };
    }
    loads += 1;
    const base: Base = {
      library: repaired,
      rev: stored?.rev ?? 0,
      legacy: stored?.legacy ?? false,
      rewrite: stored?.rewrite ?? false,
    };
    return { base, library, replayedAny: library !== repaired };
  };

  const scheduleRetry = (): void => {
    storageStatus.setState({ loadFailed: true });
    if (retryTimer !== null) return;
    retryTimer = setTimeout(() => {
      retryTimer = null;
      void queue.save(currentKey, { kind: 'refresh' }).catch(() => undefined);
    }, retryDelay);
    retryDelay = Math.min(retryDelay * 2, RETRY_MAX_MS);
  };

  const loaded = (): void => {
    retryDelay = RETRY_FIRST_MS;
    if (retryTimer !== null) clearTimeout(retryTimer);
    retryTimer = null;
    if (storageStatus.getState().loadFailed) storageStatus.setState({ loadFailed: false });
  };

  /**
   * Reads what is stored under the open key and takes it in: what this page changed since its base
   * goes on top (both texts kept where both pages changed a chapter), and a write of the result is
   * queued when this page had anything of its own.
   */
  const reconcile = async (key: string): Promise<void> => {
    let stored: StoredLibrary | undefined;
    try {
      stored = await libraryStorage.load(key);
    } catch {
      if (key === currentKey) scheduleRetry();
      throw new LibraryHeldBack(key);
    }
    // Loaded before this page's own state is read, so that keys typed while it loads are part of it.
    const { keepPosition, mergeLibraries, openChapterTrashed, withUnchanged } = await loadLibraryMerge();
    if (key !== currentKey) throw new LibraryHeldBack(key);
    loaded();
    const mine = toSnapshot(store.getState());
    const known = bases.get(key);
    const before = known?.library ?? mine;
    const prepared = prepare(key, stored, { ...defaultLibrary, settings: mine.settings });
    // Where this page is stays its own: the open book and chapters of the page that wrote are not
    // taken in. The base carries this page's place too, so that the place alone never counts as a
    // change of this page's (two pages would otherwise write their places back and forth). A page
    // that has not read its library yet has no place of its own unless the writer chose one.
    const placed = known?.rev != null || mine.activeBookId !== before.activeBookId;
    const own = (library: LibrarySnapshot) =>
      withUnchanged(placed ? keepPosition(library, mine) : library, mine);
    const base = own(prepared.base.library);
    const theirs = prepared.library === prepared.base.library ? base : own(prepared.library);
    bases.set(key, { ...prepared.base, library: base });
    const ownChanges = changedSince(before, mine);
    const merged = ownChanges ? mergeLibraries(before, mine, theirs) : { library: theirs, copies: [] };
    // The open editor takes a changed text of its chapter in as an edit of its own (the writing view
    // follows the store), so nothing here recreates it: a rebuild would drop the key typed meanwhile.
    store.setState(merged.library);
    // The chapter this page showed went to the trash in another page: the page now stands in another
    // chapter, and without a word the writer would type on there thinking they were still in theirs.
    const trashed = openChapterTrashed(mine, merged.library);
    if (trashed !== null) noteTrashedOpenChapter({ ...trashed, owner: mine.owner });
    if (merged.copies.length > 0) {
      storageStatus.setState((status) => ({ conflictCopies: [...status.conflictCopies, ...merged.copies] }));
    }
    if (ownChanges || prepared.replayedAny) {
      // The merge is itself unwritten: the page must not pass for saved (nor leave unasked) until
      // its write has landed.
      if (!store.getState().saving) store.setState({ saving: true });
      saveLibrary();
    }
  };

  const afterCommit = (key: string, snapshot: LibrarySnapshot, mark: number, rev: number): void => {
    lastWriteFailed = false;
    const storage = journalStorage();
    if (storage && journalMark !== null && mark > journalMark) {
      removeJournal(storage, pageId);
      journalMark = null;
    }
    if (storage && replayed && mark > replayed.mark) {
      for (const id of replayed.ids) removeJournal(storage, id);
      replayed = null;
    }
    if (pendingBlobs.length > 0) {
      const kept = referencedMedia(snapshot);
      const due = pendingBlobs.filter((entry) => mark > entry.mark);
      pendingBlobs = pendingBlobs.filter((entry) => mark <= entry.mark);
      for (const entry of due) if (!kept.has(entry.id)) void deleteMedia(entry.id);
    }
    try {
      channel?.postMessage({ key, rev, page: pageId });
    } catch {
      // Another page then catches up when it is shown again.
    }
  };

  const writeSnapshot = async (key: string, job: Extract<Job, { kind: 'write' }>): Promise<void> => {
    const base = bases.get(key);
    if (base === undefined || base.rev === null) {
      if (initDone && key === currentKey) {
        await reconcile(key);
        return;
      }
      // Before the first load only a key that holds nothing may be written.
      if (key !== currentKey || (await libraryStorage.load(key).catch(() => null)) !== undefined) {
        throw new LibraryHeldBack(key);
      }
      bases.set(key, { library: { ...toSnapshot(store.getState()), books: [] }, rev: 0, legacy: false });
      return writeSnapshot(key, job);
    }
    // A snapshot taken before the latest load was built without the library that load brought in.
    const snapshot = job.loads === loads ? job.snapshot : toSnapshot(store.getState());
    if (key !== currentKey && job.loads !== loads) throw new LibraryHeldBack(key);
    const outcome = await libraryStorage.commit(
      key,
      base.rev,
      planWrite(key, base.legacy || base.rewrite ? null : base.library, snapshot),
    );
    if (!outcome.committed) {
      await reconcile(key);
      return;
    }
    bases.set(key, { library: snapshot, rev: outcome.rev, legacy: false });
    if (base.legacy) void libraryStorage.dropLegacy(key);
    afterCommit(key, snapshot, job.mark, outcome.rev);
  };

  /** Takes in another page's newer write, or reads again a library that could not be read. */
  const refresh = async (key: string): Promise<void> => {
    if (!initDone || key !== currentKey || !store.getState().ready) return;
    const base = bases.get(key);
    if (base && base.rev !== null) {
      const rev = await libraryStorage.revision(key);
      if (rev === base.rev || key !== currentKey) return;
    }
    await reconcile(key);
  };

  // The mark of the newest write queued for each key. A write that a newer one of the same key waits
  // behind is passed over, since the newer snapshot holds all of it: when one write takes seconds (a
  // 10 MB chapter in a slow engine), writing every queued snapshot in turn kept the last one, the one
  // a closing window waits for, behind the whole backlog.
  const newestWrite = new Map<string, number>();
  const queue = makeSaveQueue<Job>((key, job) => {
    if (job.kind !== 'write') return refresh(key);
    if ((newestWrite.get(key) ?? job.mark) > job.mark) return Promise.resolve();
    return writeSnapshot(key, job);
  });

  const queueWrite = (key: string, state: LibrarySnapshot): Promise<void> => {
    taken += 1;
    newestWrite.set(key, taken);
    return queue.save(key, { kind: 'write', snapshot: toSnapshot(state), mark: taken, loads });
  };

  const saveLibrary = (): void => {
    saveGeneration += 1;
    const mine = saveGeneration;
    const settle = (failed: boolean) => {
      if (mine !== saveGeneration) return;
      lastWriteFailed = failed;
      // A failure shows at once, even while the writer keeps typing; a success waits for a newer
      // change's timer, since until that save has run nothing typed since is written.
      if (failed) store.setState({ saving: saveTimer.pending(), saveError: true });
      else if (!saveTimer.pending()) store.setState({ saving: false, saveError: false });
    };
    queueWrite(currentKey, store.getState()).then(
      () => settle(false),
      () => settle(true),
    );
  };

  const saveTimer = makeDebouncer(saveLibrary, SAVE_DELAY);

  const requestSave = (): void => {
    // A failed write stays on screen until a write succeeds: clearing it on every keystroke
    // showed "Saving…" for ever while every write failed.
    store.setState({ saving: true, saveError: lastWriteFailed });
    saveTimer.request();
  };

  const flushSaves = (): Promise<void> => {
    saveTimer.flush();
    return queue.flush();
  };

  const init = async (): Promise<void> => {
    const key = currentKey;
    let stored: StoredLibrary | undefined;
    let failed = false;
    try {
      stored = await libraryStorage.load(key);
    } catch {
      failed = true;
    }
    initDone = true;
    if (failed) {
      store.setState({ ...repairLibrary(undefined), ready: true, saveError: true });
      bases.set(key, { library: toSnapshot(store.getState()), rev: null, legacy: false });
      lastWriteFailed = true;
      scheduleRetry();
    } else {
      const prepared = prepare(key, stored, defaultLibrary);
      bases.set(key, prepared.base);
      store.setState({ ...prepared.library, ready: true });
      if (prepared.replayedAny) requestSave();
    }

    const query = typeof location === 'undefined' ? '' : location.search;
    const lang = langFromQuery(query);
    if (lang === null) return;
    const state = store.getState();
    if (lang !== state.settings.lang) state.setSettings({ lang });
    dropLangFromAddress();
  };

  /** Keeps what a library that could not be read was given meanwhile, for its next good read. */
  const keepHeldBack = (key: string, snapshot: LibrarySnapshot): boolean => {
    const storage = journalStorage();
    const base = bases.get(key);
    const journal = journalOf(
      key,
      base?.rev == null ? null : base.library,
      snapshot,
      Date.now(),
      base?.rev ?? undefined,
    );
    if (!journalHoldsChanges(journal)) return true;
    return storage !== null && writeJournal(storage, pageId + '-held-' + newId(), journal);
  };

  const runSwitch = async (user: AccountUser | null): Promise<void> => {
    const start = store.getState();
    const owner = user?.id ?? null;
    if (start.owner === owner) {
      start.setAccount(user);
      return;
    }
    generation += 1;
    store.setState({ ready: false });
    try {
      saveTimer.flush();
      const leaving = currentKey;
      try {
        await queueWrite(leaving, start);
        // A merge on the way queues a write of its own, which belongs to this library too.
        await queue.flush();
      } catch (error) {
        // The library in memory was never written over an unreadable stored one; what it holds
        // goes to the journal of its key, replayed at that library's next good read.
        if (!(error instanceof LibraryHeldBack) || !keepHeldBack(leaving, toSnapshot(store.getState()))) {
          throw error;
        }
      }
      const nextKey = libraryKey(owner);
      const stored = await libraryStorage.load(nextKey);
      // Key and library change in one synchronous step, so every later write
      // goes under the key of the library whose state it holds.
      currentKey = nextKey;
      saveGeneration += 1;
      const prepared = prepare(nextKey, stored, { ...defaultLibrary, settings: store.getState().settings });
      bases.set(nextKey, prepared.base);
      lastWriteFailed = false;
      loaded();
      store.setState({
        ...prepared.library,
        owner,
        account: user,
        ready: true,
        saving: false,
        saveError: false,
        remoteTick: start.remoteTick + 1,
        sync: { status: user ? 'idle' : 'off', last: null },
      });
      // The guest library, with every text of it, was written above; the books the writer had in
      // hand stay there, and the writer is told so.
      noteGuestBooksKept(owner, start.owner === null ? start.books : [], inHand);
      inHand = new Set();
      if (prepared.replayedAny) requestSave();
    } catch (error) {
      lastWriteFailed = true;
      store.setState({ ready: true, saveError: true });
      throw error;
    }
  };

  const switchOwner = (user: AccountUser | null): Promise<void> => {
    const run = switchChain.catch(() => undefined).then(() => runSwitch(user));
    switchChain = run;
    return run;
  };

  const noteInHand = (bookId: string): void => {
    inHand.add(bookId);
  };

  const deleteAfterCommit = (ids: readonly string[]): void => {
    for (const id of ids) pendingBlobs.push({ id, mark: taken });
  };

  const hasPendingWrite = (): boolean => saveTimer.pending() || store.getState().saving;

  /** Synchronously keeps what the database may not receive in time. */
  const journalNow = (): void => {
    if (!hasPendingWrite() && !lastWriteFailed) return;
    const storage = journalStorage();
    if (!storage) return;
    const base = bases.get(currentKey);
    const journal = journalOf(
      currentKey,
      base?.rev == null ? null : base.library,
      toSnapshot(store.getState()),
      Date.now(),
      base?.rev ?? undefined,
    );
    if (!journalHoldsChanges(journal)) return;
    if (writeJournal(storage, pageId, journal)) journalMark = taken;
  };

  const watchPageLifecycle: Persistence['watchPageLifecycle'] = (win, doc) => {
    const leave = () => {
      journalNow();
      flushSaves().catch(() => undefined);
    };
    const onVisibility = () => {
      if (doc.visibilityState === 'hidden') leave();
      else void queue.save(currentKey, { kind: 'refresh' }).catch(() => undefined);
    };
    const onBeforeUnload = (event: Event) => {
      if (!hasPendingWrite()) return;
      journalNow();
      event.preventDefault();
      // Older engines ask only when a return value is set.
      try {
        (event as BeforeUnloadEvent).returnValue = '';
      } catch {
        // A plain event has no settable return value; preventing the default is enough.
      }
    };
    win.addEventListener('pagehide', leave);
    win.addEventListener('beforeunload', onBeforeUnload);
    doc.addEventListener('visibilitychange', onVisibility);
    if (typeof BroadcastChannel === 'function') {
      channel = new BroadcastChannel('quillborne:library');
      channel.onmessage = (event: MessageEvent<{ key?: string; page?: string }>) => {
        if (event.data?.key !== currentKey || event.data.page === pageId) return;
        // A hidden page catches up when it is shown again, not on every write of the page in use.
        if (doc.visibilityState === 'hidden') return;
        // With changes of its own waiting, this page writes them now and merges on the way. A write
        // already under way may have committed before the other page merged it into its own write,
        // which is the one this message tells of: a look behind the write catches up with it, where
        // waiting for this page's next key left the page showing its older text.
        if (saveTimer.pending()) saveTimer.flush();
        else void queue.save(currentKey, { kind: 'refresh' }).catch(() => undefined);
      };
    }
    return () => {
      win.removeEventListener('pagehide', leave);
      win.removeEventListener('beforeunload', onBeforeUnload);
      doc.removeEventListener('visibilitychange', onVisibility);
      channel?.close();
      channel = null;
    };
  };

  return {
    requestSave,
    saveLibrary,
    flushSaves,
    init,
    switchOwner,
    libraryGeneration: () => generation,
    deleteAfterCommit,
    noteInHand,
    watchPageLifecycle,
  };
}
