// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultLibrary, libraryStore, type Book } from '../../store';
import { bodyHash } from './changeHash';
import { bookMetaHash } from './metaDocument';

// The pass and the token are stood in for: these tests are about when passes run and what status
// they leave, over fake timers. The pass itself is tested against the stand-in Drive.
const pass = vi.hoisted(() => ({ run: vi.fn<(check: () => void) => Promise<void>>() }));
const token = vi.hoisted(() => ({ get: vi.fn<(interactive: boolean) => Promise<string>>() }));
const about = vi.hoisted(() => ({ email: vi.fn<(token: string) => Promise<string>>() }));
vi.mock('./bookSync', () => ({ runDrivePass: pass.run }));
vi.mock('./googleToken', async (original) => ({
  ...(await original<typeof import('./googleToken')>()),
  getGoogleToken: token.get,
}));
vi.mock('./driveClient', async (original) => ({
  ...(await original<typeof import('./driveClient')>()),
  driveAccountEmail: about.email,
}));

let sync: typeof import('./engine');

beforeAll(async () => {
  vi.useFakeTimers();
  localStorage.setItem('quillborne:drive:guest', 'writer@example.com');
  sync = await import('./engine');
});

/** A pass that waits until the test lets it end. */
function heldPass() {
  let finish!: (error?: unknown) => void;
  const done = new Promise<void>((resolve, reject) => {
    finish = (error) => (error ? reject(error) : resolve());
  });
  return { done, finish };
}

const book: Book = {
  id: 'b1',
  title: 'Book',
  author: '',
  created: 0,
  items: [{ id: 'c1', kind: 'chapter', title: '', body: '# One', updated: 0, versions: [] }],
  activeId: 'c1',
};

const status = () => sync.driveStatusStore.getState().status;
const typeSomething = () =>
  libraryStore.getState().patch((state) => ({
    books: state.books.map((entry) => ({ ...entry, title: entry.title + '.' })),
  }));

beforeEach(() => {
  pass.run.mockReset().mockResolvedValue(undefined);
  token.get.mockReset().mockResolvedValue('token');
  about.email.mockReset().mockResolvedValue('writer@example.com');
  Object.defineProperty(navigator, 'onLine', { value: true, configurable: true });
  libraryStore.setState({
    ...defaultLibrary,
    books: [book],
    owner: null,
    account: null,
    driveTrash: [],
    ready: true,
  });
});

// Lets whatever a test left scheduled run out before the next one starts; a pass that ends well
// also forgets the failures a test left behind.
afterEach(async () => {
  pass.run.mockReset().mockResolvedValue(undefined);
  sync.driveStatusStore.setState({ status: 'idle' });
  await sync.runDriveSync();
  sync.driveStatusStore.setState({ status: 'off' });
  await vi.advanceTimersByTimeAsync(5000);
});

describe('start and triggers', () => {
  it('restores a marked library silently at start: needs-auth at load, idle, then a pass after 500 ms', async () => {
    expect(sync.driveStatusStore.getState()).toEqual({
      status: 'needs-auth',
      email: 'writer@example.com',
      last: null,
    });
    await sync.startDriveSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toBe('idle');
    expect(token.get).toHaveBeenCalledWith(false);
    await vi.advanceTimersByTimeAsync(499);
    expect(pass.run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(pass.run).toHaveBeenCalledTimes(1);
    expect(status()).toBe('idle');
  });

  it('starts one pass 4,000 ms after the last of a burst of changes, and none while off or needs-auth', async () => {
    sync.setDriveStatus('idle');
    typeSomething();
    await vi.advanceTimersByTimeAsync(3000);
    typeSomething();
    await vi.advanceTimersByTimeAsync(3999);
    expect(pass.run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(pass.run).toHaveBeenCalledTimes(1);

    for (const quiet of ['off', 'needs-auth'] as const) {
      sync.setDriveStatus(quiet);
      typeSomething();
      await vi.advanceTimersByTimeAsync(10_000);
    }
    expect(pass.run).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['focus', () => window.dispatchEvent(new Event('focus'))],
    ['online', () => window.dispatchEvent(new Event('online'))],
  ])('%s starts a pass after 300 ms, also from needs-auth', async (_name, fire) => {
    sync.setDriveStatus('needs-auth');
    fire();
    await vi.advanceTimersByTimeAsync(300);
    expect(pass.run).toHaveBeenCalledTimes(1);
    expect(status()).toBe('idle');
  });

  it.each([
    ['idle', 1],
    ['error', 1],
    ['offline', 1],
    ['needs-auth', 0],
  ] as const)('ticks every minute while %s: %i pass', async (state, passes) => {
    sync.setDriveStatus(state);
    await vi.advanceTimersByTimeAsync(60_300);
    expect(pass.run).toHaveBeenCalledTimes(passes);
  });

  it('runs exactly one more pass, 800 ms after the running one, however often it was asked for', async () => {
    sync.setDriveStatus('idle');
    const held = heldPass();
    pass.run.mockReturnValueOnce(held.done);
    const running = sync.runDriveSync();
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toBe('syncing');
    for (let n = 0; n < 3; n++) void sync.runDriveSync();
    held.finish();
    await running;
    await vi.advanceTimersByTimeAsync(799);
    expect(pass.run).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pass.run).toHaveBeenCalledTimes(2);
  });
});

/** The store writes of a pass that links the book: pending between them, settled after the last. */
function linkingPass(version: string) {
  return async () => {
    libraryStore.getState().patch((state) => ({
      books: state.books.map((entry) => ({
        ...entry,
        items: entry.items.map((item) => ({
          ...item,
          drive: { fileId: 'f-' + item.id, version, hash: bodyHash(item) },
        })),
      })),
    }));
    libraryStore.getState().patch((state) => ({
      books: state.books.map((entry) => ({
        ...entry,
        drive: { folderId: 'folder', metaFileId: 'meta', metaHash: bookMetaHash(entry) },
      })),
    }));
  };
}

describe('idle passes', () => {
  it('ten idle minutes run one pass a minute, also when every pass writes links', async () => {
    sync.setDriveStatus('idle');
    let version = 0;
    pass.run.mockImplementation(() => linkingPass(String((version += 1)))());
    await vi.advanceTimersByTimeAsync(600_000);
    expect(pass.run).toHaveBeenCalledTimes(10);
  });

  it('a change the writer made during a pass is sent 4,000 ms after the pass ends', async () => {
    sync.setDriveStatus('idle');
    const held = heldPass();
    pass.run.mockImplementationOnce(async () => {
      await linkingPass('1')();
      await held.done;
    });
    const running = sync.runDriveSync();
    await vi.advanceTimersByTimeAsync(0);
    typeSomething();
    await vi.advanceTimersByTimeAsync(10_000);
    held.finish();
    await running;
    await vi.advanceTimersByTimeAsync(3999);
    expect(pass.run).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(pass.run).toHaveBeenCalledTimes(2);
  });
});

describe('retries after a failed pass', () => {
  /** When each pass began, by the fake clock. */
  let calledAt: number[] = [];
  beforeEach(() => {
    calledAt = [];
  });
  const failing = (error: () => unknown) =>
    pass.run.mockImplementation(async () => {
      calledAt.push(Date.now());
      throw error();
    });

  it('retries by itself on a delay that doubles from 5 s up to 5 minutes', async () => {
    sync.setDriveStatus('idle');
    failing(() => new sync.DriveError(503));
    await sync.runDriveSync();
    expect(status()).toBe('error');
    await vi.advanceTimersByTimeAsync(1_300_000);
    const gaps = calledAt.slice(1).map((time, at) => time - calledAt[at]);
    expect(gaps.slice(0, 8)).toEqual([5000, 10_000, 20_000, 40_000, 80_000, 160_000, 300_000, 300_000]);
  });

  it.each([
    ['longer than the delay', 30_000, 30_000],
    ['shorter than the delay', 2000, 5000],
    ['beyond an hour', 86_400_000, 3_600_000],
  ])('honours a Retry-After %s', async (_name, asked, wait) => {
    sync.setDriveStatus('idle');
    failing(() => new sync.DriveError(429, asked));
    await sync.runDriveSync();
    calledAt = [];
    pass.run.mockReset().mockImplementation(async () => {
      calledAt.push(Date.now());
    });
    const failedAt = Date.now();
    // Neither the minute's tick nor the window's focus starts a pass before Drive's time.
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(wait - 1);
    expect(pass.run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(calledAt).toEqual([failedAt + wait]);
    expect(status()).toBe('idle');
  });

  it('a one-off 429 with Retry-After 5 s: the change reaches Drive without the writer', async () => {
    sync.setDriveStatus('idle');
    pass.run.mockRejectedValueOnce(new sync.DriveError(429, 5000));
    typeSomething();
    await vi.advanceTimersByTimeAsync(4000);
    expect(status()).toBe('error');
    await vi.advanceTimersByTimeAsync(5000);
    expect(pass.run).toHaveBeenCalledTimes(2);
    expect(status()).toBe('idle');
  });

  it.each([
    ['got no answer in time: the restore fails like a pass and is retried', 'timed_out', 'error', 1],
    ['was refused: the library waits for the writer', 'auth', 'needs-auth', 0],
  ] as const)('a silent token at restore that %s', async (_name, word, shown, passes) => {
    localStorage.setItem('quillborne:drive:acct-5', 'writer@example.com');
    // The guest library's own restore and its pass run out first.
    await vi.advanceTimersByTimeAsync(1000);
    pass.run.mockClear();
    token.get.mockRejectedValueOnce(sync.driveFailure(word));
    libraryStore.setState({ owner: 'acct-5' });
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toBe(shown);
    await vi.advanceTimersByTimeAsync(sync.RETRY_FIRST_MS);
    expect(pass.run).toHaveBeenCalledTimes(passes);
    expect(status()).toBe(passes ? 'idle' : 'needs-auth');
    localStorage.removeItem('quillborne:drive:acct-5');
    libraryStore.setState({ owner: null });
    await vi.advanceTimersByTimeAsync(1000);
  });

  it('no retry when only the writer can give a token', async () => {
    sync.setDriveStatus('idle');
    pass.run.mockRejectedValue(sync.driveFailure(sync.AUTH));
    await sync.runDriveSync();
    expect(status()).toBe('needs-auth');
    await vi.advanceTimersByTimeAsync(600_000);
    expect(pass.run).toHaveBeenCalledTimes(2);
  });
});

describe('outcomes', () => {
  it('a 5xx leaves an error status and the next pass completes', async () => {
    sync.setDriveStatus('idle');
    pass.run.mockRejectedValueOnce(new sync.DriveError(503));
    await sync.runDriveSync();
    expect(status()).toBe('error');
    await sync.runDriveSync();
    expect(sync.driveStatusStore.getState()).toMatchObject({ status: 'idle', last: expect.any(Number) });
  });

  it('a 401 mid-pass takes one new token and runs the pass again; a second refusal waits for the writer', async () => {
    sync.setDriveStatus('idle');
    pass.run.mockRejectedValueOnce(sync.driveFailure(sync.AUTH));
    await sync.runDriveSync();
    expect(token.get).toHaveBeenCalledTimes(2);
    expect(pass.run).toHaveBeenCalledTimes(2);
    expect(status()).toBe('idle');

    pass.run.mockRejectedValue(sync.driveFailure(sync.AUTH));
    await sync.runDriveSync();
    expect(pass.run).toHaveBeenCalledTimes(4);
    expect(status()).toBe('needs-auth');
  });

  it('without network: offline and no pass', async () => {
    sync.setDriveStatus('idle');
    Object.defineProperty(navigator, 'onLine', { value: false, configurable: true });
    await sync.runDriveSync();
    expect(status()).toBe('offline');
    expect(pass.run).not.toHaveBeenCalled();
  });

  it('a pass whose library changed owner ends quietly, leaving the new library its status', async () => {
    sync.setDriveStatus('idle');
    pass.run.mockImplementationOnce(async (check) => {
      libraryStore.setState({ owner: 'someone' });
      check();
    });
    await sync.runDriveSync();
    expect(status()).toBe('off');
  });
});

describe('connection', () => {
  it('a disconnect during a pass stops it writing and leaves off', async () => {
    sync.setDriveStatus('idle');
    const held = heldPass();
    const checks: string[] = [];
    pass.run.mockImplementationOnce(async (check) => {
      await held.done;
      try {
        check();
        checks.push('went on');
      } catch (error) {
        checks.push((error as Error).message);
        throw error;
      }
    });
    const running = sync.runDriveSync();
    await vi.advanceTimersByTimeAsync(0);
    sync.disconnectDrive();
    held.finish();
    await running;
    expect(checks).toEqual(['disconnected']);
    expect(sync.driveStatusStore.getState()).toEqual({ status: 'off', email: null, last: null });
    expect(localStorage.getItem('quillborne:drive:guest')).toBeNull();
  });

  it('a request that runs out of time after a disconnect leaves off, and nothing is retried', async () => {
    sync.setDriveStatus('idle');
    const held = heldPass();
    pass.run.mockImplementationOnce(async () => {
      await held.done;
      throw sync.driveFailure(sync.TIMED_OUT);
    });
    const running = sync.runDriveSync();
    await vi.advanceTimersByTimeAsync(0);
    sync.disconnectDrive();
    held.finish();
    await running;
    expect(status()).toBe('off');
    await vi.advanceTimersByTimeAsync(sync.RETRY_FIRST_MS * 4);
    expect(pass.run).toHaveBeenCalledTimes(1);
    expect(status()).toBe('off');
  });

  it.each([
    ['the same account', 'writer@example.com', 'kept'],
    ['another account', 'other@example.com', 'dropped'],
  ])('connecting with %s: links and trash queue %s', async (_name, email, outcome) => {
    localStorage.setItem('quillborne:drive:guest', 'writer@example.com');
    const linked: Book = {
      ...book,
      drive: { folderId: 'f' },
      items: book.items.map((item) => ({ ...item, drive: { fileId: 'x', version: '1', hash: 'h' } })),
    };
    libraryStore.setState({ books: [linked], driveTrash: ['queued'] });
    about.email.mockResolvedValue(email);
    await sync.connectDrive();
    expect(token.get).toHaveBeenCalledWith(true);
    const state = libraryStore.getState();
    const kept = state.driveTrash.length === 1 && state.books[0].drive !== undefined;
    expect(kept ? 'kept' : 'dropped').toBe(outcome);
    expect(localStorage.getItem('quillborne:drive:guest')).toBe(email);
    expect(sync.driveStatusStore.getState()).toMatchObject({ email });
  });

  it('disconnecting and reconnecting to the same account keeps the trash queue', async () => {
    libraryStore.setState({ driveTrash: ['deleted-before-disconnect'] });
    sync.disconnectDrive();
    await sync.connectDrive();
    expect(libraryStore.getState().driveTrash).toEqual(['deleted-before-disconnect']);
  });

  it('an about request that fails writes "1" as the marker', async () => {
    about.email.mockResolvedValue('');
    await sync.connectDrive();
    await vi.advanceTimersByTimeAsync(0);
    expect(localStorage.getItem('quillborne:drive:guest')).toBe('1');
    expect(sync.driveStatusStore.getState()).toMatchObject({ status: 'idle', email: null });
  });

  it('a connection or a restore that finishes after an owner switch applies nothing', async () => {
    localStorage.removeItem('quillborne:drive:guest');
    localStorage.removeItem('quillborne:drive:acct-9');
    sync.driveStatusStore.setState({ status: 'off', email: null, last: null });
    let grant!: (value: string) => void;
    token.get.mockImplementationOnce(() => new Promise((resolve) => (grant = resolve)));
    const connecting = sync.connectDrive();
    libraryStore.setState({ owner: 'acct-9' });
    grant('token');
    await connecting;
    expect(localStorage.getItem('quillborne:drive:acct-9')).toBeNull();
    expect(localStorage.getItem('quillborne:drive:guest')).toBeNull();
    expect(status()).toBe('off');

    // The guest library is connected; its silent restore answers after the switch to an account.
    localStorage.setItem('quillborne:drive:guest', '1');
    token.get.mockImplementationOnce(() => new Promise((resolve) => (grant = resolve)));
    libraryStore.setState({ owner: null });
    expect(status()).toBe('needs-auth');
    libraryStore.setState({ owner: 'acct-9' });
    expect(status()).toBe('off');
    grant('token');
    await vi.advanceTimersByTimeAsync(1000);
    expect(status()).toBe('off');
    expect(pass.run).not.toHaveBeenCalled();
  });

  it('each owner has its own marker', async () => {
    localStorage.setItem('quillborne:drive:guest', 'guest@example.com');
    libraryStore.setState({ owner: 'acct-2' });
    expect(sync.driveStatusStore.getState()).toEqual({ status: 'off', email: null, last: null });
    libraryStore.setState({ owner: null });
    expect(sync.driveStatusStore.getState()).toMatchObject({
      status: 'needs-auth',
      email: 'guest@example.com',
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toBe('idle');
  });
});

describe('driveSyncPending', () => {
  /** A book that Drive holds exactly as it is. */
  function synced(): Book {
    const items = book.items.map((item) => ({
      ...item,
      drive: { fileId: 'f-' + item.id, version: '1', hash: bodyHash(item) },
    }));
    const linked: Book = { ...book, items };
    return { ...linked, drive: { folderId: 'folder', metaFileId: 'meta', metaHash: bookMetaHash(linked) } };
  }
  const cover = { id: 'm', name: 'kapak.png', type: 'image/png', size: 1 };
  // The part travels in the metadata document, so the link's hash is taken again with it.
  const withItems = (b: Book, items: Book['items']): Book => {
    const next = { ...b, items };
    return { ...next, drive: { ...next.drive!, metaHash: bookMetaHash(next) } };
  };

  it.each([
    ['nothing', (b: Book) => b, false],
    ['a book without link', (b: Book) => ({ ...b, drive: undefined }), true],
    ['changed details', (b: Book) => ({ ...b, author: 'Someone' }), true],
    ['a chapter without link', (b: Book) => ({ ...b, items: [{ ...b.items[0], drive: undefined }] }), true],
    ['a changed chapter', (b: Book) => ({ ...b, items: [{ ...b.items[0], body: '# Changed' }] }), true],
    [
      'a part, which has no file',
      (b: Book) =>
        withItems(b, [...b.items, { id: 'p', kind: 'part', title: 'P', body: '', updated: 0, versions: [] }]),
      false,
    ],
    [
      'a cover to send',
      (b: Book) => ({ ...b, cover: { ...cover, up: true, drive: { fileId: 'c', version: '1' } } }),
      true,
    ],
    ['a cover never sent', (b: Book) => ({ ...b, cover }), true],
    [
      'a cover in Drive',
      (b: Book) => ({ ...b, cover: { ...cover, drive: { fileId: 'c', version: '1' } } }),
      false,
    ],
  ])('with %s: %s', (_name, change, pending) => {
    libraryStore.setState({ books: [change(synced())], driveTrash: [] });
    expect(sync.driveSyncPending()).toBe(pending);
  });

  it('is true while the trash queue holds anything', () => {
    libraryStore.setState({ books: [], driveTrash: ['x'] });
    expect(sync.driveSyncPending()).toBe(true);
    libraryStore.setState({ driveTrash: [] });
    expect(sync.driveSyncPending()).toBe(false);
  });
});
