// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadLanguagePack, message, uiLanguages } from '../i18n';
import { libraryStore, type SyncStatus } from '../store';
import { SHELL_GLOBAL_NAME, desktopSignIn, getAccountToken, unsentAccountBooks } from '../sync/account';
import { AccountDialog } from './AccountDialog';
import { accountDialogTexts } from './accountDialogTexts';
import { approvalNavigation, DesktopApprovalDialog } from './DesktopApprovalDialog';
import { parseDesktopApproval } from './desktopApproval';
import { desktopSignInTexts } from './desktopSignInTexts';
import { syncNoticeTexts } from './syncNoticeTexts';

const passkeys = vi.hoisted(() => ({
  startAuthentication: vi.fn(),
  startRegistration: vi.fn(),
}));
vi.mock('@simplewebauthn/browser', () => passkeys);
vi.mock('../sync/drive', async (original) => ({
  ...(await original<object>()),
  loadDriveCard: () => Promise.resolve({ DriveCard: () => <div data-testid="drive-card" /> }),
  loadGoogleIdentity: () => Promise.reject(new Error('gsi')),
}));

type Route = (body: unknown) => [number, unknown] | Promise<[number, unknown]>;
let routes: Record<string, Route>;
let sent: Array<{ path: string; body: unknown }>;

beforeEach(() => {
  sent = [];
  routes = { 'GET /api/me': () => [401, {}] };
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      const path = new URL(url, 'http://page.test').pathname;
      const body = init.body ? JSON.parse(String(init.body)) : undefined;
      sent.push({ path: (init.method ?? 'GET') + ' ' + path, body });
      const route = routes[(init.method ?? 'GET') + ' ' + path];
      if (!route) return new Response('{}', { status: 404 });
      const [status, reply] = await route(body);
      return new Response(JSON.stringify(reply), { status });
    }),
  );
  libraryStore.setState({ account: null, owner: null, sync: { status: 'off', last: null } });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME];
  history.replaceState(null, '', '/');
});

const t = (key: Parameters<typeof message>[1]) => message('en', key);
const button = (name: string) =>
  screen.getByRole('button', { name: new RegExp(name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) });

describe('the desktop shell', () => {
  it('offers only the browser sign-in, and shows the account once the shell has a token', async () => {
    const calls: string[] = [];
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: {
        invoke: async (command: string) => {
          calls.push(command);
          return command === 'account_sign_in' ? 'tok' : null;
        },
      },
    };
    routes['GET /api/me'] = () => [200, { user: { id: 'u1', name: 'Ann' } }];
    routes['GET /api/books'] = () => [200, { books: [] }];
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    expect(screen.getByText(desktopSignInTexts.en.browser)).toBeTruthy();
    expect(screen.queryByText(t('createAccount'))).toBeNull();
    expect(screen.queryByText(t('recoverWith'))).toBeNull();
    expect(document.querySelector('.google-signin')).toBeNull();
    fireEvent.click(button(t('signIn')));
    await screen.findByText('Ann');
    expect(calls).toContain('account_sign_in');
    expect(screen.queryByText(t('addPasskey'))).toBeNull();
    expect(document.querySelector('.google-signin')).toBeNull();
  });

  it('shows its own message when the browser sign-in fails', async () => {
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: { invoke: async () => Promise.reject(new Error('timed out')) },
    };
    vi.stubGlobal('PublicKeyCredential', class {});
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    fireEvent.click(button(t('signIn')));
    await screen.findByText(t('failed'));
    expect(screen.queryByText(/timed out/)).toBeNull();
  });
});

describe('the web edition', () => {
  it('enables recovery at ten characters without blanks, sends them as typed, and answers each status', async () => {
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    fireEvent.click(button(t('recoverWith')));
    const field = screen.getByPlaceholderText('XXXXX-XXXXX-XXXXX-XXXXX') as HTMLInputElement;
    expect(field.maxLength).toBe(40);
    const recover = () => screen.getAllByRole('button', { name: t('recoverWith') })[0] as HTMLButtonElement;
    fireEvent.change(field, { target: { value: '  123456789  ' } });
    expect(recover().disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  1234567890 ' } });
    expect(recover().disabled).toBe(false);

    for (const [status, text] of [
      [429, t('tooMany')],
      [401, t('wrongCode')],
    ] as const) {
      routes['POST /api/auth/recover'] = () => [status, {}];
      fireEvent.click(recover());
      await screen.findByText(text);
    }
    expect(sent.at(-1)).toEqual({ path: 'POST /api/auth/recover', body: { code: '  1234567890 ' } });

    routes['POST /api/auth/recover'] = () => [200, { recoveryCode: 'AAAAA-BBBBB-CCCCC-DDDDD' }];
    fireEvent.click(recover());
    await screen.findByText('AAAAA-BBBBB-CCCCC-DDDDD');
  });

  it('keeps the recovery code on show until the writer says it is saved', async () => {
    const onClose = vi.fn();
    routes['POST /api/auth/recover'] = () => [200, { recoveryCode: 'AAAAA-BBBBB-CCCCC-DDDDD' }];
    render(<AccountDialog lang="en" onClose={onClose} />);
    fireEvent.click(button(t('recoverWith')));
    fireEvent.change(screen.getByPlaceholderText('XXXXX-XXXXX-XXXXX-XXXXX'), {
      target: { value: 'AAAAA-BBBBB' },
    });
    fireEvent.click(screen.getAllByRole('button', { name: t('recoverWith') })[0]);
    await screen.findByText(t('recoveryTitle'));
    expect(screen.queryByLabelText(t('close'))).toBeNull();
    fireEvent.mouseDown(document.querySelector('.modal-back') as Element);
    // Escape closes the dialog elsewhere, but never the screen that shows the code once.
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    const close = screen.getByRole('button', { name: t('close') }) as HTMLButtonElement;
    expect(close.disabled).toBe(true);
    fireEvent.click(screen.getByLabelText(t('recoverySaved')));
    expect(close.disabled).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, () => void, () => Promise<unknown>, string]>([
    [
      'a dismissed passkey prompt says nothing',
      () => {
        routes['POST /api/auth/login/options'] = () => [200, { challenge: 'c' }];
        passkeys.startAuthentication.mockRejectedValueOnce(
          Object.assign(new Error('x'), { name: 'NotAllowedError' }),
        );
      },
      async () => waitFor(() => expect(passkeys.startAuthentication).toHaveBeenCalled()),
      '',
    ],
    [
      'a refused options request in a browser without passkeys says so',
      () => {
        routes['POST /api/auth/login/options'] = () => [500, {}];
      },
      () => waitFor(() => expect(document.querySelector('.modal > [role="alert"]')).not.toBeNull()),
      'This browser does not support passkeys.',
    ],
  ])('%s', async (_name, arrange, wait, text) => {
    arrange();
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    fireEvent.click(button(t('signIn')));
    await wait();
    await waitFor(() => expect(button(t('signIn')).hasAttribute('aria-disabled')).toBe(false));
    const lines = [...document.querySelectorAll('.modal > [role="alert"]')].map((node) => node.textContent);
    expect(lines).toEqual(text ? [text] : []);
  });

  it('signs in with a passkey and closes', async () => {
    const onClose = vi.fn();
    routes['POST /api/auth/login/options'] = () => [200, { challenge: 'c' }];
    routes['POST /api/auth/login/verify'] = () => [200, {}];
    passkeys.startAuthentication.mockResolvedValueOnce({ id: 'cred' });
    render(<AccountDialog lang="en" onClose={onClose} />);
    fireEvent.click(button(t('signIn')));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(passkeys.startAuthentication).toHaveBeenLastCalledWith({ optionsJSON: { challenge: 'c' } });
    expect(sent.map((s) => s.path)).toEqual([
      'POST /api/auth/login/options',
      'POST /api/auth/login/verify',
      'GET /api/me',
    ]);
    expect(sent[1].body).toEqual({ response: { id: 'cred' } });
  });

  // Each press below takes away the control it pressed; the focus must not fall out of the dialog.
  it('moves the focus into each new view: its field, back home the button that led away, the code’s first control', async () => {
    routes['POST /api/auth/recover'] = () => [200, { recoveryCode: 'AAAAA-BBBBB-CCCCC-DDDDD' }];
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    const focusedOn = (element: () => Element) =>
      waitFor(() => expect(document.activeElement).toBe(element()));
    fireEvent.click(button(t('createAccount')));
    await focusedOn(() => screen.getByPlaceholderText(t('yourName')));
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await focusedOn(() => button(t('createAccount')));
    fireEvent.click(button(t('recoverWith')));
    const field = screen.getByPlaceholderText('XXXXX-XXXXX-XXXXX-XXXXX');
    await focusedOn(() => field);
    fireEvent.change(field, { target: { value: 'AAAAA-BBBBB' } });
    fireEvent.click(screen.getAllByRole('button', { name: t('recoverWith') })[0]);
    await screen.findByText(t('recoveryTitle'));
    await focusedOn(() => button(t('copy')));
  });

  it.each([
    ['en', '←'],
    ['tr', '←'],
    ['ar', '→'],
    ['ota', '→'],
  ])('in %s, the arrow back home from the create and recovery screens points %s', (lang, arrow) => {
    render(<AccountDialog lang={lang} onClose={() => undefined} />);
    const back = accountDialogTexts[lang as 'en'].back;
    fireEvent.click(button(message(lang, 'createAccount')));
    expect(screen.getByRole('button', { name: back }).textContent).toBe(arrow);
    fireEvent.click(screen.getByRole('button', { name: back }));
    fireEvent.click(button(message(lang, 'recoverWith')));
    expect(screen.getByRole('button', { name: back }).textContent).toBe(arrow);
  });

  it('limits the name to 60 characters and sends it trimmed', async () => {
    routes['POST /api/auth/register/options'] = () => [200, { challenge: 'r' }];
    routes['POST /api/auth/register/verify'] = () => [200, { recoveryCode: 'NEW-CODE' }];
    passkeys.startRegistration.mockResolvedValueOnce({ id: 'new' });
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    fireEvent.click(button(t('createAccount')));
    const field = screen.getByPlaceholderText(t('yourName')) as HTMLInputElement;
    expect(field.maxLength).toBe(60);
    fireEvent.change(field, { target: { value: '  Ann  ' } });
    fireEvent.click(screen.getAllByRole('button', { name: t('createAccount') })[0]);
    await screen.findByText('NEW-CODE');
    expect(sent[0]).toEqual({ path: 'POST /api/auth/register/options', body: { name: 'Ann' } });
  });
});

describe('signed in', () => {
  it.each<[string, string]>([
    ['idle', 'Synced'],
    ['syncing', t('syncing')],
    ['error', t('syncError')],
    ['offline', t('syncOffline')],
    ['something new', 'Synced'],
  ])('shows the status %s as “%s”', (status, text) => {
    act(() =>
      libraryStore.setState({
        account: { id: 'u1', name: 'Ann' },
        sync: { status: status as SyncStatus, last: null },
      }),
    );
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    expect(document.querySelector('.card .dot')?.textContent).toBe(text);
  });

  it('names the book the sync could not send, with the reason, under the status', () => {
    const book = { id: 'big', title: 'The Long Night', author: '', created: 0, items: [], activeId: '' };
    act(() => {
      libraryStore.setState({
        owner: 'u1',
        account: { id: 'u1', name: 'Ann' },
        books: [book],
        sync: { status: 'error', last: null },
      });
      unsentAccountBooks.failed('u1', { bookId: 'big', reason: 'refused', status: 413 });
    });
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    expect(document.querySelector('.card [role="status"]')?.textContent).toBe(
      '“The Long Night” could not be sent to your account. It was refused (error 413). It will be tried again.',
    );
    act(() => unsentAccountBooks.sent('u1', 'big'));
    expect(document.querySelector('.card [role="status"]')).toBeNull();
  });

  it('stays signed in and says so when the web edition’s sign-out gets no reply', async () => {
    const onClose = vi.fn();
    routes['POST /api/auth/logout'] = () => Promise.reject(new TypeError('offline'));
    const ann = { id: 'u1', name: 'Ann' };
    act(() => libraryStore.setState({ account: ann, owner: 'u1', books: [], activeBookId: null }));
    const library = libraryStore.getState().books;
    render(<AccountDialog lang="de" onClose={onClose} />);
    fireEvent.click(button(message('de', 'signOut')));
    await screen.findByText(syncNoticeTexts.de.signOutUnreached);
    expect(onClose).not.toHaveBeenCalled();
    expect(libraryStore.getState()).toMatchObject({ account: ann, owner: 'u1' });
    expect(libraryStore.getState().books).toBe(library);
  });

  it('signs the desktop out to the guest library even when the service does not answer', async () => {
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: { invoke: async (command: string) => (command === 'account_token' ? 'tok' : null) },
    };
    const onClose = vi.fn();
    routes['POST /api/auth/logout'] = () => Promise.reject(new TypeError('offline'));
    act(() => libraryStore.setState({ account: { id: 'u1', name: 'Ann' }, owner: 'u1' }));
    render(<AccountDialog lang="en" onClose={onClose} />);
    fireEvent.click(button(t('signOut')));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(libraryStore.getState().account).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('signing the desktop out while another program keeps the token file locked', () => {
  it('stays signed in and says so, and signs out on a retry once the lock is free', async () => {
    // The shell answers "timed out" once its wait for the lock is over; the test answers each call.
    const signOuts: Array<(locked: boolean) => void> = [];
    (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
      core: {
        invoke: (command: string) =>
          command === 'account_sign_out'
            ? new Promise((resolve, reject) =>
                signOuts.push((locked) => (locked ? reject('timed out') : resolve(null))),
              )
            : Promise.resolve('tok'),
      },
    };
    const answerSignOut = async (locked: boolean) => {
      await waitFor(() => expect(signOuts).toHaveLength(1));
      const answer = signOuts.shift()!;
      await act(async () => answer(locked));
    };
    routes['GET /api/me'] = () => [200, { user: { id: 'u1', name: 'Ann' } }];
    routes['POST /api/auth/logout'] = () => [200, {}];
    await desktopSignIn();
    const ann = { id: 'u1', name: 'Ann' };
    act(() => libraryStore.setState({ account: ann, owner: 'u1', books: [], activeBookId: null }));
    const library = libraryStore.getState().books;
    const onClose = vi.fn();
    render(<AccountDialog lang="fr" onClose={onClose} />);
    const signOut = () => button(message('fr', 'signOut')) as HTMLButtonElement;

    signOut().focus();
    fireEvent.click(signOut());
    // Held, not disabled: a button disabled under the focus drops it on the page body, out of the
    // dialog, where Escape and Tab no longer reach it. A second press queues no second wait.
    expect(signOut().getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(signOut());
    await answerSignOut(true);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe(syncNoticeTexts.fr.signOutTokenKept);
    expect(alert.className).toBe('failure');
    expect(signOut().hasAttribute('aria-disabled')).toBe(false);
    expect(document.activeElement).toBe(signOut());
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    onClose.mockClear();
    expect(onClose).not.toHaveBeenCalled();
    expect(libraryStore.getState()).toMatchObject({ account: ann, owner: 'u1' });
    expect(libraryStore.getState().books).toBe(library);
    expect(await getAccountToken()).toBe('tok');
    expect(sent.map((request) => request.path)).not.toContain('POST /api/auth/logout');

    fireEvent.click(signOut());
    await answerSignOut(false);
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(signOuts).toHaveLength(0);
    expect(libraryStore.getState().account).toBeNull();
    expect(await getAccountToken()).toBeNull();
    expect(sent.map((request) => request.path)).toContain('POST /api/auth/logout');
  });
});

describe('a desktop sign-out that the shell could not carry out', () => {
  it.each(uiLanguages.map(({ code }) => code))(
    'in %s, says so as a failure, keeps the focus on the button, and Escape still closes',
    async (lang) => {
      await loadLanguagePack(lang);
      (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
        core: {
          invoke: (command: string) =>
            command === 'account_sign_out' ? Promise.reject('timed out') : Promise.resolve('tok'),
        },
      };
      act(() => libraryStore.setState({ account: { id: 'u1', name: 'Ann' }, owner: 'u1' }));
      const onClose = vi.fn();
      render(<AccountDialog lang={lang} onClose={onClose} />);
      const signOut = button(message(lang, 'signOut'));
      signOut.focus();
      fireEvent.click(signOut);
      const alert = await screen.findByRole('alert');
      expect([alert.textContent, alert.className]).toEqual([
        syncNoticeTexts[lang].signOutTokenKept,
        'failure',
      ]);
      expect(document.activeElement).toBe(signOut);
      expect(onClose).not.toHaveBeenCalled();
      fireEvent.keyDown(signOut, { key: 'Escape' });
      expect(onClose).toHaveBeenCalledTimes(1);
    },
  );
});

// The control that had the focus was disabled or taken away under it: the engine leaves the focus on
// the page body, where the dialog's own key handler no longer hears the keys.
describe('keys that reach no element while the dialog is open', () => {
  const dropFocus = () => {
    (document.activeElement as HTMLElement | null)?.blur();
    expect(document.activeElement).toBe(document.body);
  };
  const controls = () => [...screen.getByRole('dialog').querySelectorAll('button')];

  it.each([
    [false, 'first'],
    [true, 'last'],
  ])('Tab (shift %s) goes into the dialog, to its %s control', (shiftKey, end) => {
    render(<AccountDialog lang="en" onClose={() => undefined} />);
    dropFocus();
    expect(fireEvent.keyDown(document.body, { key: 'Tab', shiftKey })).toBe(false);
    expect(document.activeElement).toBe(end === 'first' ? controls()[0] : controls().at(-1));
  });

  it('Escape closes the newest dialog only, then the one below it, and none once all are gone', () => {
    const below = vi.fn();
    const newest = vi.fn();
    const both = (
      <>
        <AccountDialog lang="en" onClose={below} />
        <AccountDialog lang="de" onClose={newest} />
      </>
    );
    const { rerender } = render(both);
    dropFocus();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect([below.mock.calls.length, newest.mock.calls.length]).toEqual([0, 1]);
    rerender(<AccountDialog lang="en" onClose={below} />);
    dropFocus();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect([below.mock.calls.length, newest.mock.calls.length]).toEqual([1, 1]);
    rerender(<></>);
    dropFocus();
    expect(fireEvent.keyDown(document.body, { key: 'Tab' })).toBe(true);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect([below.mock.calls.length, newest.mock.calls.length]).toEqual([1, 1]);
  });
});

describe('the desktop approval', () => {
  const good = { desktop: '49152', state: 'abcdefghijklmnopqrstuv', challenge: 'A'.repeat(42) + '_' };
  const query = (over: Record<string, string>) => '?' + new URLSearchParams({ ...good, ...over }).toString();

  it.each<[string, Record<string, string>, boolean]>([
    ['a good request', {}, true],
    ['port 80', { desktop: '80' }, false],
    ['an empty port', { desktop: '' }, false],
    ['a port with a fraction', { desktop: '5000.5' }, false],
    ['a 42-character challenge', { challenge: 'A'.repeat(42) }, false],
    ['a state with a full stop', { state: 'abcdefghijklmnop.rs' }, false],
    ['a 15-character state', { state: 'a'.repeat(15) }, false],
  ])('%s', (_name, over, valid) => {
    const parsed = parseDesktopApproval(query(over));
    expect(parsed !== null).toBe(valid);
    if (valid) expect(parsed).toEqual({ port: 49152, state: good.state, challenge: good.challenge });
  });

  it('asks the signed-in writer, drops the query and hands the code to the loopback address', async () => {
    history.replaceState(null, '', '/' + query({}));
    const go = vi.spyOn(approvalNavigation, 'go').mockImplementation(() => undefined);
    act(() => libraryStore.setState({ account: { id: 'u1', name: 'Ann' } }));
    let codes: unknown[] = [{}, { code: 'a b/c' }];
    routes['POST /api/auth/desktop/code'] = () => [200, codes.shift()];
    render(<DesktopApprovalDialog lang="en" onSignIn={() => undefined} />);
    expect(screen.getByText('Ann')).toBeTruthy();
    fireEvent.click(button(desktopSignInTexts.en.approve));
    await screen.findByText(t('failed'));
    fireEvent.click(button(desktopSignInTexts.en.approve));
    await screen.findByText(desktopSignInTexts.en.done);
    expect(location.search).toBe('');
    expect(go).toHaveBeenCalledWith('http://127.0.0.1:49152/?code=a%20b%2Fc&state=abcdefghijklmnopqrstuv');
    expect(sent.at(-1)?.body).toEqual({ challenge: good.challenge });
    codes = [];
  });

  it('asks a signed-out writer to sign in first, and shows nothing without a request', () => {
    history.replaceState(null, '', '/' + query({}));
    const onSignIn = vi.fn();
    const { unmount } = render(<DesktopApprovalDialog lang="en" onSignIn={onSignIn} />);
    fireEvent.click(button(t('signIn')));
    expect(onSignIn).toHaveBeenCalled();
    fireEvent.click(button(desktopSignInTexts.en.cancel));
    expect(location.search).toBe('');
    unmount();
    const { container } = render(<DesktopApprovalDialog lang="en" onSignIn={onSignIn} />);
    expect(container.innerHTML).toBe('');
  });
});
