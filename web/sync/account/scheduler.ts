// When the library is synced with the account service, and whose library is shown. One pass at a
// time: deletions first, then the service's book list, then every book in turn. The outcome is the
// store's `sync` status, which the account dialog and the title-bar icon show; a pass never opens a
// dialog.
import {
  isServerDirty,
  libraryGeneration,
  libraryStore,
  switchOwner,
  type AccountUser,
  type Book,
  type LibraryStore,
  type SyncStatus,
} from '../../store';
import { leavingAccountLibrary } from './accountBooksLeft';
import { RequestTimedOut, apiFetch, bookPath, type ApiData } from './accountClient';
import { SyncFailure, syncBookWithServer } from './bookSync';
import { forgetRecordedBook } from './sentRecord';
import { sharedSession, type SharedSession } from './sharedSession';
import { isDesktop } from './shellApi';
import { MalformedSyncReply } from './syncProtocol';
import { unsentAccountBooks } from './unsentAccountBooks';
import type { UnsentBook, UnsentBooks } from '../unsentBooks';

/** After a burst of book changes. */
export const CHANGE_DELAY_MS = 2_500;
/** After focus, the network's return, the page becoming visible, and each minute's tick. */
export const TRIGGER_DELAY_MS = 300;
/** After a pass during which another was asked for. */
export const RERUN_DELAY_MS = 500;
export const INTERVAL_MS = 60_000;
/** The longest wait after changes while passes keep failing. */
export const MAX_BACKOFF_MS = 300_000;

type LibraryState = Pick<LibraryStore, 'account' | 'books' | 'deletedBooks'>;

/** True when the library holds anything that the service has not yet been told. */
export function accountSyncPending(state: Pick<LibraryStore, 'books' | 'deletedBooks'>): boolean {
  if (state.deletedBooks.length > 0) return true;
  return state.books.some(
    (book) =>
      // A book the service no longer has is never sent again, whatever changes in it.
      book.accountRemoved === undefined &&
      (book.remote !== true ||
        book.metaDirty === true ||
        book.orderDirty === true ||
        (book.removed?.length ?? 0) > 0 ||
        book.items.some(isServerDirty)),
  );
}

/** The user of a `/me` reply; the id becomes a storage key, so anything but a real one counts as none. */
function readUser(data: ApiData): AccountUser | null {
  const user = data.user;
  if (typeof user !== 'object' || user === null) return null;
  const { id, name } = user as Record<string, unknown>;
  if (typeof id !== 'string' || id === '') return null;
  return { ...(user as Record<string, unknown>), id, name: typeof name === 'string' ? name : '' };
}

/**
 * Whether a `/me` reply settles who is signed in. A server error, an overloaded service or a timed-out
 * gateway says nothing about the session, so the question stays open and is asked again.
 */
function saysWhoIsSignedIn(status: number): boolean {
  return status < 500 && status !== 408 && status !== 429;
}

/** Stubs for the books the service lists that this device neither has nor has deleted. */
function remoteStubs(data: ApiData, state: LibraryState, now: number): Book[] {
  if (!Array.isArray(data.books)) return [];
  const known = new Set([...state.books.map((book) => book.id), ...state.deletedBooks]);
  const stubs: Book[] = [];
  for (const entry of data.books as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, title, author } = entry as Record<string, unknown>;
    if (typeof id !== 'string' || id === '' || known.has(id)) continue;
    known.add(id);
    stubs.push({
      id,
      title: typeof title === 'string' ? title : '',
      author: typeof author === 'string' ? author : '',
      created: now,
      items: [],
      activeId: '',
      remote: true,
      cursor: 0,
    });
  }
  return stubs;
}

/** Why a book's sync failed, as the writer is told it. */
function unsentReason(error: unknown): Omit<UnsentBook, 'bookId'> {
  if (error instanceof SyncFailure) return { reason: 'refused', status: error.status };
  if (error instanceof RequestTimedOut) return { reason: 'timed_out' };
  if (error instanceof MalformedSyncReply) return { reason: 'unreadable' };
  return { reason: 'unreachable' };
}

/** The pass found the library or the account changed under it: it ends without a trace. */
class AccountChanged extends Error {
  constructor() {
    super('account_changed');
  }
}

/** The session speaks for another account than the library's: nothing of the library may go out. */
class SessionMoved extends Error {
  constructor(readonly user: AccountUser) {
    super('session_moved');
  }
}

export interface SchedulerDeps {
  store: typeof libraryStore;
  switchOwner: (user: AccountUser | null) => Promise<void>;
  libraryGeneration: () => number;
  api: typeof apiFetch;
  syncBook: (bookId: string) => Promise<void>;
  online: () => boolean;
  now: () => number;
  /** The books that could not be sent, shown to the writer and taken last by the next pass. */
  unsent: UnsentBooks;
  /** The session as the pages of the browser share it, and what they tell one another of it. */
  session: SharedSession;
  /**
   * Whether a pass first asks who the session speaks for: in the web edition it is the browser's
   * cookie, which another page may have changed; the desktop's token belongs to its one page.
   */
  sessionShared: () => boolean;
}

export interface AccountScheduler {
  startAccountSync(win?: Window, doc?: Document): void;
  loadMe(): Promise<void>;
  runAccountSync(): Promise<void>;
  scheduleAccountSync(delay?: number): void;
  /**
   * Removes the triggers and arms nothing more; settles once the pass and the questions under way
   * have ended. The page's own scheduler never stops, a test's does.
   */
  stop(): Promise<void>;
}

export function createAccountScheduler(overrides: Partial<SchedulerDeps> = {}): AccountScheduler {
  const deps: SchedulerDeps = {
    store: libraryStore,
    switchOwner,
    libraryGeneration,
    api: apiFetch,
    syncBook: syncBookWithServer,
    online: () => typeof navigator === 'undefined' || navigator.onLine !== false,
    now: () => Date.now(),
    unsent: unsentAccountBooks,
    session: sharedSession,
    sessionShared: () => !isDesktop(),
    ...overrides,
  };
  const { store } = deps;
  let running = false;
  let rerun = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let meCounter = 0;
  // Until the service has said who is signed in, the page may be showing the guest library only
  // because the first question got no answer; the triggers ask again until one comes.
  let meAnswered = false;
  let meAsking = false;
  let started = false;
  let stopped = false;
  // What a stopped scheduler still has under way runs to its end; a test waits for it, so that the
  // next test's page never meets it.
  const underWay = new Set<Promise<void>>();
  const track = (work: Promise<void>): Promise<void> => {
    underWay.add(work);
    const ended = (): void => void underWay.delete(work);
    work.then(ended, ended);
    return work;
  };
  const undo: Array<() => void> = [];
  // Passes that failed in a row: a book the service keeps refusing must not have every keystroke
  // start another doomed pass.
  let failedPasses = 0;

  const accountId = (): string | null => store.getState().account?.id ?? null;

  const setStatus = (status: SyncStatus, last?: number): void => {
    const sync = store.getState().sync;
    const next = last ?? sync.last;
    if (sync.status === status && sync.last === next) return;
    store.setState({ sync: { status, last: next } });
  };

  /**
   * Shows `user`'s library (the guest's for null) in place of the account's, when the service, not
   * the writer, has ended the account here; the writer is told where the open book stays.
   */
  function leaveAccount(user: AccountUser | null): Promise<void> {
    return leavingAccountLibrary(
      store.getState(),
      () => deps.switchOwner(user),
      () => store.getState().owner,
    );
  }

  const changeDelay = (): number =>
    failedPasses === 0 ? CHANGE_DELAY_MS : Math.min(CHANGE_DELAY_MS * 2 ** failedPasses, MAX_BACKOFF_MS);

  function scheduleAccountSync(delay: number = CHANGE_DELAY_MS): void {
    if (stopped) return;
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      void runAccountSync();
    }, delay);
  }

  const loadMe = (): Promise<void> => track(askWhoIsSignedIn());

  async function askWhoIsSignedIn(): Promise<void> {
    const ticket = ++meCounter;
    const generation = deps.libraryGeneration();
    meAsking = true;
    try {
      const reply = await deps.api('/me').finally(() => {
        if (ticket === meCounter) meAsking = false;
      });
      const user = readUser(reply.data);
      if (user !== null || saysWhoIsSignedIn(reply.status)) meAnswered = true;
      if (ticket !== meCounter || generation !== deps.libraryGeneration()) return;
      if (user) {
        await leaveAccount(user);
        failedPasses = 0;
        scheduleAccountSync(0);
      } else if (store.getState().account !== null) {
        await leaveAccount(null);
      }
    } catch {
      // Nobody is told: the dialog offers a new sign-in, and a start without network stays a guest.
    }
  }

  const runAccountSync = (): Promise<void> => track(runPass());

  async function runPass(): Promise<void> {
    const start = store.getState();
    if (start.account === null) return;
    if (running) {
      rerun = true;
      return;
    }
    // Another page is signing the browser in or out: its end asks who is signed in, and a pass follows.
    if (deps.session.changing()) return;
    if (!deps.online()) {
      // Only a real change is written; a trigger while offline must not save the library again.
      if (start.sync.status !== 'offline') {
        start.patch((now) => ({ sync: { status: 'offline', last: now.sync.last } }));
      }
      return;
    }
    const generation = deps.libraryGeneration();
    const owner = start.account.id;
    const epoch = deps.session.epoch();
    const sessionKept = (): boolean => deps.session.epoch() === epoch;
    const unchanged = (): boolean =>
      deps.libraryGeneration() === generation && accountId() === owner && sessionKept();
    // Every reply is checked in the same turn as the change it leads to, so no answer meant for one
    // account ever lands in another's library.
    const check = (): void => {
      if (!unchanged()) throw new AccountChanged();
    };
    running = true;
    let moved = false;
    setStatus('syncing');
    try {
      if (deps.sessionShared()) {
        // Nothing goes out before the session is known to speak for the library's owner: another
        // page may have signed the browser out and in as someone else.
        const me = await deps.api('/me');
        check();
        const user = readUser(me.data);
        if (user === null) throw new SyncFailure(saysWhoIsSignedIn(me.status) ? 'auth' : 'sync');
        if (user.id !== owner) throw new SessionMoved(user);
      }
      for (const id of [...store.getState().deletedBooks]) {
        const reply = await deps.api(bookPath(id), { method: 'DELETE' });
        check();
        if (reply.status === 401) throw new SyncFailure('auth');
        if (reply.status === 200) {
          store.getState().patch((now) => ({ deletedBooks: now.deletedBooks.filter((gone) => gone !== id) }));
          // What was sent of it no longer matters, and its record would stay for ever.
          void forgetRecordedBook(store.getState().owner, id);
        }
      }

      const list = await deps.api('/books');
      check();
      if (list.status === 401) throw new SyncFailure('auth');
      const stubs = remoteStubs(list.data, store.getState(), deps.now());
      // An empty addition is no change: a new shelf array would start another pass by itself.
      if (stubs.length > 0) store.getState().patch((now) => ({ books: [...now.books, ...stubs] }));

      // A book that fails does not hold back the ones behind it: the pass goes on, and the next pass
      // takes it last, so that a manuscript too big for the line never strands a small edit.
      await deps.unsent.sendInTurn(
        owner,
        store.getState().books.map((b) => b.id),
        async (book) => {
          if (accountId() !== owner || !sessionKept()) throw new AccountChanged();
          await deps.syncBook(book);
        },
        (error) => {
          if (error instanceof AccountChanged || (error instanceof SyncFailure && error.word === 'auth')) {
            return undefined;
          }
          check();
          return { ...unsentReason(error), endsPass: !deps.online() };
        },
      );

      check();
      failedPasses = 0;
      setStatus('idle', deps.now());
    } catch (error) {
      // A failure of an old account's request says nothing about the library shown now.
      if (error instanceof AccountChanged || !unchanged()) {
        // The owner switch set the status; a change of the session that left the owner in place
        // ends in a question of who is signed in, and its pass says how things stand.
        if (accountId() === owner && deps.libraryGeneration() === generation) setStatus(start.sync.status);
      } else if (error instanceof SessionMoved) {
        failedPasses = 0;
        // A switch that failed leaves the old library in place, sending nothing; the next trigger asks again.
        try {
          await leaveAccount(error.user);
          moved = true;
        } catch {
          setStatus('error');
        }
      } else if (error instanceof SyncFailure && error.word === 'auth') {
        failedPasses = 0;
        await leaveAccount(null).catch(() => undefined);
      } else {
        failedPasses += 1;
        setStatus(deps.online() ? 'error' : 'offline');
      }
    } finally {
      running = false;
      if (moved) {
        // The account the session speaks for now gets its pass at once, as after a sign-in.
        rerun = false;
        scheduleAccountSync(0);
      } else if (rerun) {
        rerun = false;
        scheduleAccountSync(RERUN_DELAY_MS);
      }
    }
  }

  function startAccountSync(win: Window = window, doc: Document = document): void {
    if (started) return;
    started = true;
    void loadMe();
    const signedIn = (): boolean => store.getState().account !== null;
    const soon = (): void => {
      if (signedIn()) scheduleAccountSync(TRIGGER_DELAY_MS);
      else if (!meAnswered && !meAsking) void loadMe();
    };
    let seenBooks = store.getState().books;
    const visible = (): void => {
      if (doc.visibilityState === 'visible') soon();
    };
    const interval = setInterval(soon, INTERVAL_MS);
    undo.push(() => clearInterval(interval));
    win.addEventListener('online', soon);
    win.addEventListener('focus', soon);
    doc.addEventListener('visibilitychange', visible);
    undo.push(() => {
      win.removeEventListener('online', soon);
      win.removeEventListener('focus', soon);
      doc.removeEventListener('visibilitychange', visible);
    });
    // Another page signed the browser in or out: this page follows, or learns that nothing changed.
    undo.push(deps.session.onSettled(() => void loadMe()));
    const unsubscribe = store.subscribe((state) => {
      if (state.books === seenBooks) return;
      seenBooks = state.books;
      if (state.account !== null && accountSyncPending(state)) scheduleAccountSync(changeDelay());
    });
    undo.push(unsubscribe);
  }

  async function stop(): Promise<void> {
    stopped = true;
    for (const step of undo.splice(0)) step();
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    await Promise.allSettled([...underWay]);
  }

  return { startAccountSync, loadMe, runAccountSync, scheduleAccountSync, stop };
}

const pageScheduler = createAccountScheduler();

/** Asks the service who is signed in and starts the triggers; once per page, after the library loaded. */
export const startAccountSync = (): void => pageScheduler.startAccountSync();
/** Asks the service who is signed in and shows that account's library, or the guest's. Never fails. */
export const loadMe = (): Promise<void> => pageScheduler.loadMe();
/** One pass; a pass asked for while one runs follows it. */
export const runAccountSync = (): Promise<void> => pageScheduler.runAccountSync();
/** Arms the one timer; a later request replaces a pending one whatever the two delays. */
export const scheduleAccountSync = (delay?: number): void => pageScheduler.scheduleAccountSync(delay);
