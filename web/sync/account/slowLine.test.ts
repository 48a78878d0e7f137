// The account sync over a slow line, through the real pass and client in desktop mode, against the
// stand-in service reading request bodies and writing replies at about 50 KB/s. The request limit
// is shortened to a second, so that a book whose transfer takes several limits stands for a
// manuscript whose transfer takes longer than the real half minute.
import 'fake-indexeddb/auto';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startAccountService, type AccountService } from '../../../tests/standins/account-service.mjs';
import { installLineXhr, type TestLine } from '../../testing/lineXhr';
import type { AccountUser } from '../../store';
import { SHELL_GLOBAL_NAME } from './shellApi';

const LINE_BYTES_PER_S = 51_200;
const LIMIT_MS = 1_000;
/** A chapter whose transfer takes about six limits on the line. */
const BIG = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(6_500);
const transferMs = (Buffer.byteLength(BIG) / LINE_BYTES_PER_S) * 1000;

let service: AccountService;
let accounts = 0;
const globals = globalThis as Record<string, unknown>;

beforeAll(async () => {
  service = await startAccountService();
});

afterAll(() => service.stop());

afterEach(() => {
  service.setLineRate(0);
  delete globals[SHELL_GLOBAL_NAME];
  vi.unstubAllEnvs();
});

/** A fresh page of the desktop shell, signed in to `user`, with the books given. */
async function device(user: AccountUser, token: string) {
  vi.stubEnv('VITE_ACCOUNT_BASE_URL', service.url);
  globals[SHELL_GLOBAL_NAME] = {
    core: { invoke: async (command: string) => (command === 'account_token' ? token : null) },
  };
  vi.resetModules();
  const store = await import('../../store');
  const account = await import('./index');
  const client = await import('./accountClient');
  const { unsentAccountBooks } = await import('./unsentAccountBooks');
  store.libraryStore.setState({ ...store.defaultLibrary, owner: user.id, account: user, ready: true });
  const state = () => store.libraryStore.getState();
  return {
    ...account,
    state,
    setRequestTimeLimit: client.setRequestTimeLimit,
    /** The books this page could not send, as the writer is told them. */
    unsent: () => unsentAccountBooks.of(user.id),
    /** The writer opens the book and types into its first chapter. */
    edit(bookId: string, body: string) {
      store.libraryStore.setState({ activeBookId: bookId });
      const book = state().books.find((entry) => entry.id === bookId)!;
      state().setBody(book.items[0].id, body);
    },
    body: (bookId: string) => state().books.find((entry) => entry.id === bookId)!.items[0].body,
  };
}

type Device = Awaited<ReturnType<typeof device>>;

/** An account with two books on the service: the big one first in the list, a small one behind. */
async function twoBooks() {
  accounts += 1;
  const user = { id: `slow${accounts}`, name: 'Writer' };
  const { token } = service.addAccount(user);
  const one = await device(user, token);
  const small = one.state().addBook();
  const big = one.state().addBook();
  expect(one.state().books.map((book) => book.id)).toEqual([big, small]);
  one.edit(small, '# Small\n\nshort');
  await one.runAccountSync();
  expect(one.state().sync.status).toBe('idle');
  const stored = (bookId: string) =>
    service.book(user.id, bookId)!.items.find((item) => item.kind === 'chapter')!.body;
  return { user, token, one, big, small, stored };
}

/** One pass of `page` over the slow line with the short limit; the service's log from its start. */
async function slowPass(page: Device) {
  page.setRequestTimeLimit(LIMIT_MS);
  service.setLineRate(LINE_BYTES_PER_S);
  service.clearLog();
  const start = Date.now();
  await page.runAccountSync();
  return { start, log: service.requests() };
}

describe('a big book on a slow line', () => {
  it('goes up whole in one pass, and an edit of a small book behind it follows in the same pass', async () => {
    const { one, big, small, stored } = await twoBooks();
    one.edit(big, BIG);
    one.edit(small, '# Small\n\nshort, then edited');
    const { start, log } = await slowPass(one);

    expect(one.state().sync.status).toBe('idle');
    expect(stored(big)).toBe(BIG);
    expect(stored(small)).toBe('# Small\n\nshort, then edited');
    const sent = (bookId: string) => log.find((entry) => entry.path === `/api/books/${bookId}/sync`)!;
    expect(sent(big).requestBytes).toBeGreaterThan(BIG.length);
    expect(log.indexOf(sent(small))).toBeGreaterThan(log.indexOf(sent(big)));
    // The big book took at least its time on the line, and the small one was in within twice it.
    expect(sent(big).receivedAt - start).toBeGreaterThanOrEqual(transferMs * 0.9);
    expect(sent(small).receivedAt - start).toBeLessThanOrEqual(transferMs * 2);
  });

  it('comes down whole to another device in one pass, and that device’s edit of a small book behind it follows', async () => {
    const { user, token, one, big, small, stored } = await twoBooks();
    const two = await device(user, token);
    await two.runAccountSync();
    expect(two.state().books.map((book) => book.id)).toEqual([big, small]);
    one.edit(big, BIG);
    await one.runAccountSync();
    two.edit(small, '# Small\n\nshort, then edited on the other device');
    const { start, log } = await slowPass(two);

    expect(two.state().sync.status).toBe('idle');
    expect(two.body(big)).toBe(BIG);
    expect(stored(small)).toBe('# Small\n\nshort, then edited on the other device');
    const reply = log.find((entry) => entry.path === `/api/books/${big}/sync`)!;
    const sent = log.find((entry) => entry.path === `/api/books/${small}/sync`)!;
    expect(reply.responseBytes).toBeGreaterThan(BIG.length);
    // The small book's request leaves only once the big reply has been read: after its time on the
    // line, and within twice it.
    expect(sent.receivedAt - start).toBeGreaterThanOrEqual(transferMs * 0.9);
    expect(sent.receivedAt - start).toBeLessThanOrEqual(transferMs * 2);
  });

  it('a request that never answers on the slow line still fails after about the limit', async () => {
    const { one, small } = await twoBooks();
    one.edit(small, '# Small\n\nshort, then edited');
    const held = service.stall({ method: 'POST', path: `/api/books/${small}/sync` });
    let failedAt = 0;
    const pass = slowPass(one).then(() => (failedAt = Date.now()));
    await held.reached;
    const reachedAt = Date.now();
    await pass;
    held.release();
    expect(one.state().sync.status).toBe('error');
    expect(failedAt - reachedAt).toBeGreaterThanOrEqual(LIMIT_MS * 0.9);
    // Far short of the time a big body would be given: a small request is held for the limit only.
    expect(failedAt - reachedAt).toBeLessThan(LIMIT_MS + 5_000);
  });
});

// A line slower than the allowance a big body gets before its answer (6,000 B/s against 8,192): the
// page's XMLHttpRequest carries bodies at the line's speed and shows their progress, as a browser's
// does on such a line.
const SLOWER_BYTES_PER_S = 6_000;
/** A chapter whose time on that line is about ten limits, and longer than its old allowance. */
const MANUSCRIPT = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(1_300);

describe('a big book on a line slower than its allowance assumes', () => {
  const line: TestLine = { bytesPerSecond: 0, stopped: false };
  let removeXhr: () => void;
  beforeAll(() => {
    removeXhr = installLineXhr(line);
  });
  afterAll(() => removeXhr());
  afterEach(() => {
    line.bytesPerSecond = 0;
    line.stopped = false;
  });

  /** One pass of `page` on the slower line; the service's log from its start. */
  async function slowerPass(page: Device) {
    line.bytesPerSecond = SLOWER_BYTES_PER_S;
    page.setRequestTimeLimit(LIMIT_MS);
    service.setLineRate(SLOWER_BYTES_PER_S);
    service.clearLog();
    await page.runAccountSync();
    return service.requests();
  }

  it('goes up whole while its bytes move, and the small book’s edit behind it follows in the same pass', async () => {
    const { one, big, small, stored } = await twoBooks();
    one.edit(big, MANUSCRIPT);
    one.edit(small, '# Small\n\nshort, then edited');
    const log = await slowerPass(one);

    expect(one.state().sync.status).toBe('idle');
    expect(stored(big)).toBe(MANUSCRIPT);
    expect(stored(small)).toBe('# Small\n\nshort, then edited');
    // Each book went once: the big one was never cut and sent again.
    expect(log.filter((entry) => entry.path === `/api/books/${big}/sync`)).toHaveLength(1);
    expect(one.unsent()).toEqual([]);
  }, 60_000);

  it('whose bytes stop fails after about the limit, is named, and the small book behind it still goes; the next pass brings it', async () => {
    const { one, big, small, stored } = await twoBooks();
    one.edit(big, MANUSCRIPT);
    one.edit(small, '# Small\n\nshort, then edited');
    // The line carries the first seconds of the manuscript, then nothing more.
    let stoppedAt = 0;
    const stop = setTimeout(() => {
      line.stopped = true;
      stoppedAt = Date.now();
    }, 2_000);
    const pass = slowerPass(one);
    await vi.waitFor(() => expect(one.unsent()).toHaveLength(1));
    const namedAt = Date.now();
    await pass;
    clearTimeout(stop);

    expect(one.unsent()).toEqual([{ bookId: big, reason: 'timed_out' }]);
    expect(stoppedAt).toBeGreaterThan(0);
    // The last piece went up to a tenth of a second before the line stopped.
    expect(namedAt - stoppedAt).toBeGreaterThanOrEqual(LIMIT_MS * 0.5);
    // Short of the allowance the whole body would get (over seven seconds): the line's silence counts.
    expect(namedAt - stoppedAt).toBeLessThan(LIMIT_MS + 4_000);
    expect(stored(small)).toBe('# Small\n\nshort, then edited');
    expect(stored(big)).not.toBe(MANUSCRIPT);
    expect(one.state().sync.status).toBe('error');

    // The line moves again: the next pass takes the small book first and brings the big one.
    line.stopped = false;
    one.edit(small, '# Small\n\nedited once more');
    const log = await slowerPass(one);
    const order = log.filter((entry) => entry.path.endsWith('/sync')).map((entry) => entry.path);
    expect(order).toEqual([`/api/books/${small}/sync`, `/api/books/${big}/sync`]);
    expect(stored(big)).toBe(MANUSCRIPT);
    expect(one.unsent()).toEqual([]);
    expect(one.state().sync.status).toBe('idle');
  }, 60_000);
});
