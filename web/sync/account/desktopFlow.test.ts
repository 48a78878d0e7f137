// The desktop edition's account from the page's side, against the real stand-in service: a shell
// whose `account_sign_in` does what the native flow does (the browser approves with its session,
// the code and the PKCE verifier are exchanged for a token, the token goes to the token file), the
// signed-in library, a pass that brings a book to the service, and a sign-out with the service
// stopped that still empties the token file and brings the guest library back.
import 'fake-indexeddb/auto';
import { createHash, randomBytes } from 'node:crypto';
import { afterEach, expect, it, vi } from 'vitest';
import { startAccountService } from '../../../tests/standins/account-service.mjs';
import { oneChapterBook } from './booksForTest';
import { SHELL_GLOBAL_NAME } from './shellApi';

const globals = globalThis as Record<string, unknown>;

afterEach(() => {
  delete globals[SHELL_GLOBAL_NAME];
  vi.unstubAllEnvs();
});

it('signs in through the shell, syncs, and signs out with the service gone', async () => {
  const service = await startAccountService({ accounts: [{ id: 'ann', name: 'Ann' }] });
  const tokenFile: { account: string | null } = { account: null };
  const post = async (path: string, body: unknown, cookie = '') =>
    (await fetch(service.url + path, {
      method: 'POST',
      headers: { 'content-type': 'application/json', cookie },
      body: JSON.stringify(body),
    }).then((reply) => reply.json())) as Record<string, string>;
  const shellCalls: string[] = [];
  globals[SHELL_GLOBAL_NAME] = {
    core: {
      invoke: async (command: string) => {
        shellCalls.push(command);
        if (command === 'account_token') return tokenFile.account;
        if (command === 'account_sign_out') {
          tokenFile.account = null;
          return null;
        }
        if (command !== 'account_sign_in') throw new Error('Command ' + command + ' not found');
        const verifier = randomBytes(48).toString('base64url');
        const challenge = createHash('sha256').update(verifier).digest('base64url');
        const session = service.sessionCookie('ann');
        const { code } = await post(
          '/api/auth/desktop/code',
          { challenge },
          session.name + '=' + session.value,
        );
        const { token } = await post('/api/auth/desktop/token', { code, verifier });
        tokenFile.account = token;
        return token;
      },
    },
  };
  vi.stubEnv('VITE_ACCOUNT_BASE_URL', service.url);
  vi.resetModules();
  const store = await import('../../store');
  const account = await import('./index');
  const state = () => store.libraryStore.getState();

  await state().init();
  state().patch(() => ({ books: [oneChapterBook('guest-book', 'guest words')] }));
  // No token in the file: nobody is signed in and nothing was sent.
  await account.loadMe();
  expect(state().owner).toBeNull();
  expect(service.requests()).toEqual([]);

  await account.desktopSignIn();
  await account.loadMe();
  expect(state()).toMatchObject({ owner: 'ann', account: { name: 'Ann' }, books: [] });

  state().patch((now) => ({ books: [...now.books, oneChapterBook('ann-book', 'ann words')] }));
  await account.runAccountSync();
  await vi.waitFor(() => expect(service.book('ann', 'ann-book')?.items[0].body).toBe('ann words'), {
    timeout: 10_000,
  });
  await vi.waitFor(() => expect(state().sync.status).toBe('idle'));
  // The page's own requests carry the token and no cookie (the approval's are the browser's).
  const fromPage = service.requests().filter((request) => !request.path.startsWith('/api/auth/desktop/'));
  expect(fromPage.map((request) => [request.headers.authorization, request.headers.cookie])).toEqual(
    fromPage.map(() => ['Bearer ' + tokenFile.account, undefined]),
  );

  await service.stop();
  await account.signOutAccount();
  expect(shellCalls).toContain('account_sign_out');
  expect(tokenFile.account).toBeNull();
  expect(state()).toMatchObject({ owner: null, account: null, sync: { status: 'off' } });
  expect(state().books.map((b) => b.id)).toEqual(['guest-book']);
});
