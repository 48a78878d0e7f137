// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { loadLanguagePack, message, uiLanguages } from '../../i18n';
import { defaultLibrary, libraryStore, type Book } from '../../store';
import { SHELL_GLOBAL_NAME } from '../account';
import { DriveCard } from './DriveCard';
import { driveCardTexts } from './driveCardTexts';
import { driveStatusStore } from './driveState';
import { clearGoogleToken, disconnectDrive, getGoogleToken } from './engine';

// The desktop shell stood in for: `google_sign_out` answers as the shell does while another program
// keeps the token file locked ("timed out" after its wait for the lock), or, once the lock is free,
// with null. Each call waits until the test answers it, so the card can be seen while it waits.
const shellCalls: string[] = [];
let answerSignOut: Array<(locked: boolean) => void> = [];

function installShell(): void {
  (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
    core: {
      invoke: (command: string) => {
        shellCalls.push(command);
        if (command === 'google_token') return Promise.resolve({ access_token: 'at', expires_in: 3600 });
        if (command !== 'google_sign_out') return Promise.reject(`Command ${command} not found`);
        return new Promise((resolve, reject) =>
          answerSignOut.push((locked) => (locked ? reject('timed out') : resolve(null))),
        );
      },
    },
  };
}

async function answerNextSignOut(locked: boolean): Promise<void> {
  await waitFor(() => expect(answerSignOut).toHaveLength(1));
  const answer = answerSignOut.shift()!;
  await act(async () => answer(locked));
}

const MARKER = 'quillborne:drive:guest';
const linkedBook: Book = {
  id: 'b1',
  title: 'Book',
  author: '',
  created: 0,
  drive: { folderId: 'folder' },
  items: [
    {
      id: 'c1',
      kind: 'chapter',
      title: '',
      body: '# One',
      updated: 0,
      versions: [],
      drive: { fileId: 'file', version: '1', hash: 'h' },
    },
  ],
  activeId: 'c1',
};

/** What the page holds of the connection: the status, the marker and the chapter's link. */
function connection() {
  const { status, email } = driveStatusStore.getState();
  const book = libraryStore.getState().books[0];
  return { status, email, marker: localStorage.getItem(MARKER), linked: book.items[0].drive !== undefined };
}

const CONNECTED = { status: 'idle', email: 'w@example.com', marker: 'w@example.com', linked: true };
const DISCONNECTED = { status: 'off', email: null, marker: null, linked: false };

beforeAll(async () => {
  await Promise.all(uiLanguages.map(({ code }) => loadLanguagePack(code)));
});

beforeEach(async () => {
  shellCalls.length = 0;
  answerSignOut = [];
  installShell();
  libraryStore.setState({ ...defaultLibrary, books: [linkedBook], owner: null, account: null, ready: true });
  localStorage.setItem(MARKER, 'w@example.com');
  driveStatusStore.setState({ status: 'idle', email: 'w@example.com', last: null });
  clearGoogleToken();
  await getGoogleToken(false);
});

afterEach(() => {
  cleanup();
  delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME];
  localStorage.clear();
});

describe('disconnecting Drive in the desktop while the token file is locked', () => {
  it('keeps the connection and says so, and a retry once the lock is free disconnects', async () => {
    const { container } = render(<DriveCard lang="ru" />);
    const disconnect = () => screen.getByRole('button', { name: message('ru', 'driveDisconnect') });

    disconnect().focus();
    fireEvent.click(disconnect());
    // While the shell waits for the lock the card still shows the connection, and a second press
    // cannot queue a second wait. The button keeps the focus meanwhile.
    expect(disconnect().getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(disconnect());
    expect(connection()).toEqual(CONNECTED);
    await answerNextSignOut(true);
    expect(shellCalls).toEqual(['google_token', 'google_sign_out']);

    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe(driveCardTexts.ru.disconnectFailed);
    // Drawn as a failure, not in the grey of the card's notes.
    expect(alert.className).toBe('failure');
    expect(container.querySelector('.dot')?.textContent).toBe(message('ru', 'syncIdle'));
    expect(connection()).toEqual(CONNECTED);
    expect(disconnect().hasAttribute('aria-disabled')).toBe(false);
    expect(document.activeElement).toBe(disconnect());
    // The access token is still the page's: a pass goes on without asking the shell again.
    await getGoogleToken(false);
    expect(shellCalls).toEqual(['google_token', 'google_sign_out']);

    fireEvent.click(disconnect());
    await answerNextSignOut(false);
    expect(connection()).toEqual(DISCONNECTED);
    expect(container.querySelector('.dot')?.textContent).toBe(message('ru', 'driveOff'));
    // The pressed button went with the connection; the focus is on the one in its place.
    expect(document.activeElement).toBe(screen.getByRole('button', { name: message('ru', 'driveConnect') }));
    expect(screen.queryByRole('alert')).toBeNull();
    await getGoogleToken(false);
    expect(shellCalls).toEqual(['google_token', 'google_sign_out', 'google_sign_out', 'google_token']);
  });

  it.each(uiLanguages.map(({ code }) => code))(
    'in %s, says so as a failure and keeps the focus on the button',
    async (lang) => {
      render(<DriveCard lang={lang} />);
      const disconnect = screen.getByRole('button', { name: message(lang, 'driveDisconnect') });
      disconnect.focus();
      fireEvent.click(disconnect);
      await answerNextSignOut(true);
      const alert = screen.getByRole('alert');
      expect([alert.textContent, alert.className]).toEqual([
        driveCardTexts[lang].disconnectFailed,
        'failure',
      ]);
      expect(document.activeElement).toBe(disconnect);
      expect(connection()).toEqual(CONNECTED);
    },
  );

  it('leaves a library the writer switched to meanwhile as it is, and forgets the token', async () => {
    localStorage.setItem('quillborne:drive:acct-1', 'a@example.com');
    const disconnecting = disconnectDrive();
    libraryStore.setState({ owner: 'acct-1' });
    driveStatusStore.setState({ status: 'idle', email: 'a@example.com' });
    await answerNextSignOut(false);
    await disconnecting;

    expect(driveStatusStore.getState()).toMatchObject({ status: 'idle', email: 'a@example.com' });
    expect(localStorage.getItem('quillborne:drive:acct-1')).toBe('a@example.com');
    expect(libraryStore.getState().books[0].items[0].drive).toBeDefined();
    // The refresh token left the device's file, so no library may go on with its access token.
    await getGoogleToken(false);
    expect(shellCalls.filter((command) => command === 'google_token')).toHaveLength(2);
  });
});
