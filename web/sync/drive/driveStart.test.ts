// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Book } from '../../store';
import type { DriveSchedulerLoader } from './driveStart';

// The start hands the library it found to a scheduler that arrives later as a chunk of its own.
// These tests hold that chunk back (or let it fail) to see that what happened in the meantime
// is still followed. The pass and the token are stood in for, as in the scheduler's tests.
const pass = vi.hoisted(() => ({ run: vi.fn<(check: () => void) => Promise<void>>() }));
const token = vi.hoisted(() => ({ get: vi.fn<(interactive: boolean) => Promise<string>>() }));
vi.mock('./bookSync', () => ({ runDrivePass: pass.run }));
vi.mock('./googleToken', async (original) => ({
  ...(await original<typeof import('./googleToken')>()),
  getGoogleToken: token.get,
}));

const book: Book = {
  id: 'b1',
  title: 'Book',
  author: '',
  created: 0,
  items: [{ id: 'c1', kind: 'chapter', title: '', body: '# One', updated: 0, versions: [] }],
  activeId: 'c1',
};

// Every test loads the modules afresh: the start and the scheduler run once per page.
let store: typeof import('../../store');
let drive: typeof import('./index');

/** A scheduler chunk that arrives when the test lets it, or fails to. */
function heldChunk() {
  let arrive!: () => void;
  let fail!: () => void;
  const gate = new Promise<void>((resolve, reject) => {
    arrive = resolve;
    fail = () => reject(new TypeError('Failed to fetch dynamically imported module'));
  });
  const load = vi.fn(() => gate.then(() => import('./engine')));
  return { load, arrive, fail };
}

async function loadPage(markers: Record<string, string> = {}) {
  localStorage.clear();
  for (const [key, value] of Object.entries(markers)) localStorage.setItem(key, value);
  vi.resetModules();
  store = await import('../../store');
  drive = await import('./index');
  store.libraryStore.setState({
    ...store.defaultLibrary,
    books: [book],
    owner: null,
    account: null,
    driveTrash: [],
    ready: true,
  });
}

const status = () => drive.driveStatusStore.getState().status;
const typeSomething = () =>
  store.libraryStore.getState().patch((state) => ({
    books: state.books.map((entry) => ({ ...entry, title: entry.title + '.' })),
  }));

beforeEach(() => {
  vi.useFakeTimers();
  pass.run.mockReset().mockResolvedValue(undefined);
  token.get.mockReset().mockResolvedValue('token');
  Object.defineProperty(navigator, 'onLine', { value: true, configurable: true });
});

afterEach(() => {
  // The listeners of this page's scheduler stay on the window; off, they start nothing later.
  drive.driveStatusStore.setState({ status: 'off' });
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe('what happens before the scheduler arrives', () => {
  it('a change of the books is sent 4,000 ms after the scheduler arrived', async () => {
    await loadPage();
    drive.setDriveStatus('idle');
    const chunk = heldChunk();
    const started = drive.startDriveSync(chunk.load);
    typeSomething();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(pass.run).not.toHaveBeenCalled();
    chunk.arrive();
    await started;
    await vi.advanceTimersByTimeAsync(3999);
    expect(pass.run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(pass.run).toHaveBeenCalledTimes(1);
  });

  it('a sign-in to an account whose library is connected: its status, a silent token, a pass', async () => {
    await loadPage({ 'quillborne:drive:acct-1': 'writer@example.com' });
    expect(status()).toBe('off');
    const chunk = heldChunk();
    const started = drive.startDriveSync(chunk.load);
    store.libraryStore.setState({ owner: 'acct-1', books: [] });
    chunk.arrive();
    await started;
    expect(drive.driveStatusStore.getState()).toMatchObject({ email: 'writer@example.com' });
    await vi.advanceTimersByTimeAsync(0);
    expect(status()).toBe('idle');
    await vi.advanceTimersByTimeAsync(500);
    expect(pass.run).toHaveBeenCalledTimes(1);
  });

  it('a sign-in to an account whose library is not connected turns the guest connection off', async () => {
    await loadPage({ 'quillborne:drive:guest': 'writer@example.com' });
    expect(status()).toBe('needs-auth');
    const chunk = heldChunk();
    const started = drive.startDriveSync(chunk.load);
    store.libraryStore.setState({ owner: 'acct-2', books: [] });
    chunk.arrive();
    await started;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(drive.driveStatusStore.getState()).toEqual({ status: 'off', email: null, last: null });
    expect(token.get).not.toHaveBeenCalled();
    expect(pass.run).not.toHaveBeenCalled();
    expect(localStorage.getItem('quillborne:drive:guest')).toBe('writer@example.com');
  });
});

describe('a scheduler chunk that does not arrive', () => {
  it('a connected library shows the failed load as a failed sync, and typing asks for nothing more', async () => {
    await loadPage({ 'quillborne:drive:guest': 'writer@example.com' });
    const chunk = heldChunk();
    const started = drive.startDriveSync(chunk.load);
    chunk.fail();
    await started;
    expect(drive.driveStatusStore.getState()).toEqual({
      status: 'error',
      email: 'writer@example.com',
      last: null,
    });
    typeSomething();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(chunk.load).toHaveBeenCalledTimes(1);
  });

  it('offline, nothing is fetched until the network is back: the library shows offline', async () => {
    await loadPage({ 'quillborne:drive:guest': 'writer@example.com' });
    Object.defineProperty(navigator, 'onLine', { value: false, configurable: true });
    const load = vi.fn<DriveSchedulerLoader>(() => import('./engine'));
    await drive.startDriveSync(load);
    window.dispatchEvent(new Event('focus'));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(load).not.toHaveBeenCalled();
    expect(drive.driveStatusStore.getState()).toEqual({
      status: 'offline',
      email: 'writer@example.com',
      last: null,
    });

    Object.defineProperty(navigator, 'onLine', { value: true, configurable: true });
    window.dispatchEvent(new Event('online'));
    await vi.waitFor(() => expect(status()).toBe('idle'));
    expect(load).toHaveBeenCalledTimes(1);
  });

  it('a library that is not connected stays off, also when the reload rule took the failure over', async () => {
    await loadPage();
    const started = drive.startDriveSync(() => Promise.resolve(undefined));
    await started;
    expect(status()).toBe('off');
  });

  it.each([
    ['focus', () => window.dispatchEvent(new Event('focus'))],
    ['the network coming back', () => window.dispatchEvent(new Event('online'))],
    [
      'the page becoming visible',
      () => {
        Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      },
    ],
  ])('is asked for again on %s, and then restores and syncs as at start', async (_name, wake) => {
    await loadPage({ 'quillborne:drive:guest': 'writer@example.com' });
    const failing = vi.fn<DriveSchedulerLoader>(() => Promise.reject(new TypeError('Failed to fetch')));
    await drive.startDriveSync(failing);
    expect(status()).toBe('error');
    await vi.advanceTimersByTimeAsync(120_000);
    expect(failing).toHaveBeenCalledTimes(1);

    // The chunk is there by the next try: the start's own loader is used for every try.
    failing.mockImplementation(() => import('./engine'));
    wake();
    await vi.waitFor(() => expect(status()).toBe('idle'));
    expect(failing).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(500);
    expect(pass.run).toHaveBeenCalledTimes(1);

    // Arrived, the scheduler's own triggers take over and the start asks for nothing more.
    window.dispatchEvent(new Event('focus'));
    typeSomething();
    await vi.advanceTimersByTimeAsync(5000);
    expect(failing).toHaveBeenCalledTimes(2);
  });

  it('a failure after a sign-in shows the connection of the library that is open now', async () => {
    await loadPage({ 'quillborne:drive:acct-1': 'writer@example.com' });
    const failing = vi.fn<DriveSchedulerLoader>(() => Promise.reject(new TypeError('Failed to fetch')));
    await drive.startDriveSync(failing);
    expect(status()).toBe('off');
    store.libraryStore.setState({ owner: 'acct-1', books: [] });
    await vi.waitFor(() => expect(failing).toHaveBeenCalledTimes(2));
    await vi.waitFor(() => expect(status()).toBe('error'));
    expect(drive.driveStatusStore.getState().email).toBe('writer@example.com');
  });
});
