import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { libraryStore, switchOwner } from '../../store';
import { SHELL_GLOBAL_NAME } from './shellApi';
import { RequestTimedOut, desktopSignIn, getAccountToken } from './accountClient';
import { oneChapterBook } from './booksForTest';
import { createAccountScheduler } from './scheduler';
import { SignOutUnreached, StoredTokenKept, signOutAccount } from './signOut';

const ANN = { id: 'ann', name: 'Ann' };

afterEach(() => {
  vi.unstubAllGlobals();
  delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME];
});

describe('signing out', () => {
  const shellCalls: string[] = [];
  beforeEach(() => {
    shellCalls.length = 0;
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: {
        invoke: async (command: string) => {
          shellCalls.push(command);
          return command === 'account_sign_out' ? null : 'token-1';
        },
      },
    };
  });

  it.each<[string, () => Promise<Response>]>([
    ['the logout request gets no reply', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['the service refuses it', async () => new Response('{}', { status: 500 })],
  ])('forgets the token and shows the guest library when %s', async (_name, answer) => {
    const fetchMock = vi.fn(answer);
    vi.stubGlobal('fetch', fetchMock);
    await desktopSignIn();
    const toGuest = vi.fn(async () => undefined);
    await signOutAccount({ switchOwner: toGuest });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(shellCalls).toContain('account_sign_out');
    expect(await getAccountToken()).toBeNull();
    expect(toGuest).toHaveBeenCalledWith(null);
  });

  it('stops before the guest library when the shell could not remove the token', async () => {
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{}')),
    );
    const toGuest = vi.fn(async () => undefined);
    const removeStoredToken = vi.fn(async () => Promise.reject(new Error('not ready')));
    await expect(signOutAccount({ switchOwner: toGuest, removeStoredToken })).rejects.toThrow('not ready');
    expect(toGuest).not.toHaveBeenCalled();
  });
});

// Another program keeps the token file locked: the shell answers "timed out" after its wait, and the
// file still holds the token that signs the next start in.
describe('signing out while the token file is locked', () => {
  it('changes nothing and keeps the session, and signs out once the lock is free', async () => {
    let fileLocked = true;
    const shellCalls: string[] = [];
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: {
        invoke: async (command: string) => {
          shellCalls.push(command);
          if (command !== 'account_sign_out') return 'token-1';
          return fileLocked ? Promise.reject('timed out') : null;
        },
      },
    };
    const sent: Array<[string, string | undefined]> = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        sent.push([url, (init.headers as Record<string, string>).authorization]);
        return Response.json({});
      }),
    );
    await desktopSignIn();
    const toGuest = vi.fn(async () => undefined);

    await expect(signOutAccount({ switchOwner: toGuest })).rejects.toBeInstanceOf(StoredTokenKept);
    expect(toGuest).not.toHaveBeenCalled();
    expect(await getAccountToken()).toBe('token-1');
    // The service's session is left alone too: the token the file keeps still works there.
    expect(sent).toEqual([]);

    fileLocked = false;
    await signOutAccount({ switchOwner: toGuest });
    expect(shellCalls.filter((command) => command === 'account_sign_out')).toHaveLength(2);
    expect(sent).toEqual([[expect.stringMatching(/\/api\/auth\/logout$/), 'Bearer token-1']]);
    expect(await getAccountToken()).toBeNull();
    expect(toGuest).toHaveBeenCalledWith(null);
  });
});

describe('signing out of the web edition', () => {
  it.each<[string, () => Promise<Response>]>([
    ['gets no reply', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['times out', () => Promise.reject(new RequestTimedOut())],
  ])('changes nothing when the logout request %s', async (_name, answer) => {
    vi.stubGlobal('fetch', vi.fn(answer));
    const toGuest = vi.fn(async () => undefined);
    const forgetToken = vi.fn(async () => undefined);
    await expect(signOutAccount({ switchOwner: toGuest, forgetToken })).rejects.toBeInstanceOf(
      SignOutUnreached,
    );
    expect(forgetToken).not.toHaveBeenCalled();
    expect(toGuest).not.toHaveBeenCalled();
  });
});

describe('a sign-out during a running pass', () => {
  it('keeps each owner’s library under its own key', async () => {
    await libraryStore.getState().init();
    libraryStore.getState().patch(() => ({ books: [oneChapterBook('guest-book', 'guest text')] }));
    await switchOwner(ANN);
    libraryStore.getState().patch(() => ({ books: [oneChapterBook('ann-book', 'ann text')] }));

    // The service's book list is held back until the writer has signed out.
    let releaseList!: () => void;
    const listHeld = new Promise<void>((resolve) => (releaseList = resolve));
    const fetchMock = vi.fn(async (url: string) => {
      if (url === '/api/books') {
        await listHeld;
        return Response.json({ books: [{ id: 'ann-other', title: 'Other', author: '' }] });
      }
      if (url === '/api/auth/logout') return Response.json({});
      if (url === '/api/me') return Response.json({ user: ANN });
      return Response.json({ accepted: {}, items: [], conflicts: [], cursor: 1 });
    });
    vi.stubGlobal('fetch', fetchMock);

    const scheduler = createAccountScheduler();
    const pass = scheduler.runAccountSync();
    await vi.waitFor(() => expect(fetchMock).toHaveBeenCalledWith('/api/books', expect.anything()));
    await signOutAccount();
    releaseList();
    await pass;

    const guest = libraryStore.getState();
    expect(guest).toMatchObject({ owner: null, account: null, sync: { status: 'off', last: null } });
    expect(guest.books.map((b) => b.id)).toEqual(['guest-book']);
    expect(fetchMock.mock.calls.map(([url]) => url)).not.toContain('/api/books/ann-other/sync');

    // Back and forth through storage: each library comes back as it was left.
    await switchOwner(ANN);
    expect(libraryStore.getState().books.map((b) => [b.id, b.items[0].body])).toEqual([
      ['ann-book', 'ann text'],
    ]);
    await switchOwner(null);
    expect(libraryStore.getState().books.map((b) => [b.id, b.items[0].body])).toEqual([
      ['guest-book', 'guest text'],
    ]);
  });
});
