// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { loadLanguagePack, message, uiLanguages } from '../../i18n';

const calls = vi.hoisted(() => ({
  connect: vi.fn<() => Promise<void>>(),
  disconnect: vi.fn(),
  run: vi.fn<() => Promise<void>>(),
}));
vi.mock('./connection', () => ({ connectDrive: calls.connect, disconnectDrive: calls.disconnect }));
vi.mock('./scheduler', () => ({ runDriveSync: calls.run }));

import { DriveCard } from './DriveCard';
import { driveStatusStore, unsentDriveBooks, type DriveState } from './driveState';
import { defaultLibrary, libraryStore } from '../../store';

const codes = uiLanguages.map((language) => language.code);

beforeAll(async () => {
  await Promise.all(codes.map((code) => loadLanguagePack(code)));
});

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
  unsentDriveBooks.store.setState({ owner: null, books: [] });
});

function show(state: Partial<DriveState>, lang = 'en') {
  act(() => driveStatusStore.setState({ status: 'off', email: null, last: null, ...state }));
  return render(<DriveCard lang={lang} />);
}

const buttons = () => screen.queryAllByRole('button').map((button) => button.textContent?.trim());

describe('DriveCard', () => {
  it('names a book the sync could not copy, through the passes that retry it, and never another library’s', () => {
    const book = { id: 'big', title: 'The Long Night', author: '', created: 0, items: [], activeId: '' };
    act(() => libraryStore.setState({ ...defaultLibrary, owner: null, books: [book] }));
    act(() => unsentDriveBooks.failed(null, { bookId: 'big', reason: 'timed_out' }));
    const line =
      '“The Long Night” could not be copied to Google Drive. The connection stopped before the book was through. It will be tried again.';
    for (const status of ['error', 'syncing'] as const) {
      show({ status });
      expect(screen.getByText(line).getAttribute('role')).toBe('status');
      cleanup();
    }
    show({ status: 'off' });
    expect(screen.queryByText(line)).toBeNull();
    cleanup();
    act(() => libraryStore.setState({ owner: 'someone-else' }));
    show({ status: 'error' });
    expect(screen.queryByText(line)).toBeNull();
  });

  it.each([
    [{ status: 'off' }, 'dot off', ['Connect Google Drive']],
    [{ status: 'needs-auth', email: 'w@example.com' }, 'dot error', ['Reconnect', 'Disconnect']],
    [{ status: 'idle', email: 'w@example.com' }, 'dot idle', ['Sync Drive now', 'Disconnect']],
    [{ status: 'syncing' }, 'dot syncing', ['Sync Drive now', 'Disconnect']],
    [{ status: 'offline' }, 'dot offline', ['Sync Drive now', 'Disconnect']],
    [{ status: 'error' }, 'dot error', ['Sync Drive now', 'Disconnect']],
  ] as const)('%j shows %s and %j', (state, dot, labels) => {
    const { container } = show(state);
    expect(container.querySelector('.card .kv .dot')?.className).toBe(dot);
    expect(buttons()).toEqual(labels);
    const text = container.textContent ?? '';
    expect(text.includes(message('en', 'driveIntro'))).toBe(state.status === 'off');
    expect(text.includes(message('en', 'driveKept'))).toBe(state.status !== 'off');
    expect(text.includes('w@example.com')).toBe('email' in state);
  });

  it('shows the last sync as a time of day, and the sync button runs a pass', () => {
    const last = new Date(2026, 0, 1, 14, 5).getTime();
    const { container } = show({ status: 'idle', last });
    expect(container.textContent).toContain('Last sync: ' + new Date(last).toLocaleTimeString('en'));
    fireEvent.click(screen.getByText('Sync Drive now'));
    expect(calls.run).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText('Disconnect'));
    expect(calls.disconnect).toHaveBeenCalledTimes(1);
  });

  // Held, not disabled: a button disabled under the focus drops it on the page body.
  it('holds connecting while it runs, keeping the focus, and says so as a failure when it fails', async () => {
    let fail!: () => void;
    calls.connect.mockReturnValueOnce(
      new Promise((_resolve, reject) => (fail = () => reject(new Error('auth')))),
    );
    show({ status: 'off' });
    const button = screen.getByRole('button');
    button.focus();
    fireEvent.click(button);
    expect(button.getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(button);
    expect(calls.connect).toHaveBeenCalledTimes(1);
    await act(async () => fail());
    expect(button.hasAttribute('aria-disabled')).toBe(false);
    expect(document.activeElement).toBe(button);
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('Could not connect to Google.');
    expect(alert.className).toBe('failure');
  });

  it.each(codes)('speaks %s in every state', (lang) => {
    const keys = ['driveTitle', 'driveOff', 'driveIntro', 'driveConnect'] as const;
    const { container, unmount } = show({ status: 'off' }, lang);
    for (const key of keys) expect(container.textContent).toContain(message(lang, key));
    unmount();
    const connected = show({ status: 'needs-auth' }, lang);
    for (const key of ['driveNeedsAuth', 'driveReconnect', 'driveDisconnect', 'driveKept'] as const) {
      expect(connected.container.textContent).toContain(message(lang, key));
    }
    if (lang !== 'en') expect(message(lang, 'driveIntro')).not.toBe(message('en', 'driveIntro'));
  });
});
