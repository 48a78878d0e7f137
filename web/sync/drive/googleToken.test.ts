// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DriveService } from '../../../tests/standins/drive-service.mjs';
import { SHELL_GLOBAL_NAME } from '../account';
import { WRITER, installStandInShell, useStandInDrive, type StandInShell } from './testStandIn';

let drive: DriveService;
let token: typeof import('./googleToken');
let loadedScripts: string[];
let observer: MutationObserver;

// jsdom runs no scripts: the stand-in's token client is fetched from the address the page asked for
// and run in its place, then the element's load event fires, as a browser would do it.
function serveIdentityScript(): void {
  observer = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (!(node instanceof HTMLScriptElement)) continue;
        loadedScripts.push(node.src);
        void fetch(node.src).then(async (reply) => {
          if (!reply.ok) return node.dispatchEvent(new Event('error'));
          new Function('window', await reply.text())(globalThis);
          node.dispatchEvent(new Event('load'));
        });
      }
    }
  });
  observer.observe(document.head, { childList: true });
}

beforeAll(async () => {
  drive = await useStandInDrive();
  token = await import('./googleToken');
});

afterAll(async () => {
  observer?.disconnect();
  await drive.stop();
});

beforeEach(() => {
  token.clearGoogleToken();
  loadedScripts = [];
});

afterEach(() => {
  vi.useRealTimers();
});

describe('inside the shell', () => {
  let shell: StandInShell;
  beforeEach(() => {
    shell = installStandInShell(drive);
  });
  afterEach(() => shell.remove());

  it.each([
    [61_000, [false]],
    [59_000, [false, false]],
  ])('a cached token with %i ms left: google_token calls %j', async (left, calls) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const first = await token.getGoogleToken(false);
    vi.setSystemTime(Date.now() + 3_600_000 - left);
    // A cached token is handed out even to an interactive request.
    const second = await token.getGoogleToken(calls.length === 1);
    expect(shell.calls).toEqual(calls);
    expect(second === first).toBe(calls.length === 1);
  });

  describe('a shell whose token flow does not answer', () => {
    /** Every `google_token` call waits until the test answers it. */
    const answers: ((token: string) => void)[] = [];
    let engine: typeof import('./engine');
    beforeEach(async () => {
      engine = await import('./engine');
      answers.length = 0;
      (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
        core: {
          invoke: () =>
            new Promise((resolve) =>
              answers.push((access) => resolve({ access_token: access, expires_in: 3600 })),
            ),
        },
      };
    });
    afterEach(() => engine.setDriveRequestLimit());

    it("fails a silent request as timed out; the writer's own sign-in waits for the flow", async () => {
      const signIn = token.getGoogleToken(true);
      engine.setDriveRequestLimit(200);
      const silent = await token.getGoogleToken(false).catch((error: unknown) => error);
      expect(engine.isDriveFailure(silent, engine.TIMED_OUT)).toBe(true);
      answers[0]('interactive');
      expect(await signIn).toBe('interactive');
    });

    it('an answer that comes after a disconnection is handed over but not kept', async () => {
      const asked = token.getGoogleToken(false);
      await vi.waitFor(() => expect(answers).toHaveLength(1));
      token.clearGoogleToken();
      answers[0]('ended');
      expect(await asked).toBe('ended');
      expect(token.cachedGoogleToken()).toBe('');
    });
  });

  it('passes interactive through and turns any shell failure into auth', async () => {
    shell.account = null;
    await expect(token.getGoogleToken(true)).rejects.toThrow(/^auth$/);
    expect(shell.calls).toEqual([true]);
    shell.account = WRITER;
    expect(await token.getGoogleToken(true)).toMatch(/^ya29\./);
  });
});

describe('in the web edition', () => {
  beforeAll(() => serveIdentityScript());

  it('loads the token client once and signs in through it', async () => {
    drive.setBrowserAccount(WRITER);
    await expect(token.getGoogleToken(false)).rejects.toThrow(/^auth$/);
    const granted = await token.getGoogleToken(true);
    expect(loadedScripts).toEqual([drive.baseUrl + '/gsi/client']);
    expect(await token.getGoogleToken(false)).toBe(granted);
    const reply = await fetch(drive.baseUrl + '/drive/v3/about?fields=user(emailAddress)', {
      headers: { authorization: 'Bearer ' + granted },
    });
    expect(await reply.json()).toMatchObject({ user: { emailAddress: WRITER } });
  });

  it('caches an answer without expires_in for 3600 s', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    drive.setBrowserAccount(WRITER, { consented: true, expiresIn: null });
    const granted = await token.getGoogleToken(false);
    vi.setSystemTime(Date.now() + 3_539_000);
    expect(await token.getGoogleToken(false)).toBe(granted);
    vi.setSystemTime(Date.now() + 2_000);
    expect(await token.getGoogleToken(false)).not.toBe(granted);
  });

  it('fails with auth when the writer refuses', async () => {
    drive.setBrowserAccount(null);
    await expect(token.getGoogleToken(true)).rejects.toThrow(/^auth$/);
  });

  it('fails with auth after the time limit, and a late answer still fills the cache', async () => {
    let answer: ((reply: { access_token: string }) => void) | undefined;
    const loaded = (globalThis as { google?: unknown }).google;
    (globalThis as { google?: unknown }).google = {
      accounts: {
        oauth2: {
          initTokenClient: (config: { callback: (reply: { access_token: string }) => void }) => ({
            requestAccessToken: () => {
              answer = config.callback;
            },
          }),
        },
      },
    };
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const waiting = token.getGoogleToken(false);
    const failed = expect(waiting).rejects.toThrow(/^auth$/);
    await vi.advanceTimersByTimeAsync(15_000);
    await failed;
    answer?.({ access_token: 'late' });
    expect(await token.getGoogleToken(false)).toBe('late');
    (globalThis as { google?: unknown }).google = loaded;
  });
});

describe('loading the token client', () => {
  it('fails with gsi when the script does not load, and tries again on the next call', async () => {
    delete (globalThis as { google?: unknown }).google;
    vi.resetModules();
    const fresh = await import('./googleToken');
    const script = await import('./driveSettings');
    const appended: HTMLScriptElement[] = [];
    const watch = new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes)
          if (node instanceof HTMLScriptElement) {
            appended.push(node);
            node.dispatchEvent(new Event('error'));
          }
    });
    observer.disconnect();
    watch.observe(document.head, { childList: true });
    await expect(fresh.loadGoogleIdentity()).rejects.toThrow(/^gsi$/);
    await expect(fresh.getGoogleToken(false)).rejects.toThrow(/^gsi$/);
    watch.disconnect();
    expect(appended.map((node) => node.src)).toEqual([
      script.GOOGLE_IDENTITY_SCRIPT,
      script.GOOGLE_IDENTITY_SCRIPT,
    ]);
    expect(appended.every((node) => node.async)).toBe(true);
  });
});
