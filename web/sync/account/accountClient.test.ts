import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SHELL_GLOBAL_NAME } from './shellApi';

type Client = typeof import('./accountClient');
type Invoke = (command: string, args?: unknown) => Promise<unknown>;

const globals = globalThis as Record<string, unknown>;
let fetchMock: ReturnType<typeof vi.fn>;

/** A fresh module per test: the token cache lives as long as a page, so each test is a new page. */
async function loadClient(): Promise<Client> {
  vi.resetModules();
  return import('./accountClient');
}

function installShell(answers: Record<string, () => Promise<unknown>>): ReturnType<typeof vi.fn<Invoke>> {
  const invoke = vi.fn<Invoke>((command) => {
    const answer = answers[command];
    return answer ? answer() : Promise.reject(`Command ${command} not found`);
  });
  globals[SHELL_GLOBAL_NAME] = { core: { invoke } };
  return invoke;
}

function reply(status: number, body: string): void {
  fetchMock.mockResolvedValueOnce(new Response(status === 204 ? null : body, { status }));
}

function sent(): { url: string; init: RequestInit & { headers: Record<string, string> } } {
  const [url, init] = fetchMock.mock.calls.at(-1) as [
    string,
    RequestInit & { headers: Record<string, string> },
  ];
  return { url, init };
}

beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});

afterEach(() => {
  delete globals[SHELL_GLOBAL_NAME];
  vi.unstubAllGlobals();
});

describe('apiFetch in web mode', () => {
  it('asks the page origin with cookies and no authorization', async () => {
    const { apiFetch } = await loadClient();
    reply(200, '{"user":{"id":"u1","name":"Ada"}}');
    const result = await apiFetch('/me');
    expect(result).toEqual({ status: 200, data: { user: { id: 'u1', name: 'Ada' } } });
    const { url, init } = sent();
    expect(url).toBe('/api/me');
    expect(init.method).toBe('GET');
    expect(init.credentials).toBe('same-origin');
    expect(init.headers).toEqual({});
    expect(init.body).toBeUndefined();
  });

  it.each([
    ['DELETE without a body', { method: 'DELETE' }, 'DELETE', {}, undefined],
    ['an empty object', { body: {} }, 'POST', { 'content-type': 'application/json' }, '{}'],
    [
      'keys in the caller’s order',
      { body: { cursor: 3, items: [], meta: { title: 'T' } } },
      'POST',
      { 'content-type': 'application/json' },
      '{"cursor":3,"items":[],"meta":{"title":"T"}}',
    ],
    [
      'an explicit method with a body',
      { method: 'PUT', body: [1] },
      'PUT',
      { 'content-type': 'application/json' },
      '[1]',
    ],
  ])('sends %s', async (_name, options, method, headers, body) => {
    const { apiFetch } = await loadClient();
    reply(200, '{}');
    await apiFetch('/books/x', options);
    expect(sent().init).toMatchObject({ method, headers, body });
  });

  it.each([
    ['an empty 204', 204, '', {}],
    ['text that is no JSON', 502, '<html>Bad gateway</html>', {}],
    ['the JSON null', 200, 'null', {}],
    ['a bare number', 200, '42', {}],
    ['a 500 with a JSON body', 500, '{"error":"x"}', { error: 'x' }],
  ])('reads %s as a result', async (_name, status, body, data) => {
    const { apiFetch } = await loadClient();
    reply(status, body);
    await expect(apiFetch('/books')).resolves.toEqual({ status, data });
  });

  it('fails only when no reply comes', async () => {
    const { apiFetch } = await loadClient();
    fetchMock.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    await expect(apiFetch('/books')).rejects.toThrow('Failed to fetch');
  });
});

describe('the time limit of a request', () => {
  /** A service that takes the request and stays silent, as fetch sees it: only the abort ends it. */
  const silent = (init: RequestInit) =>
    new Promise<Response>((_resolve, reject) =>
      init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
    );
  /** A reply whose head came and whose body stops halfway. */
  const stopsHalfway = async (init: RequestInit) => {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(new TextEncoder().encode('{"books":'));
        init.signal?.addEventListener('abort', () =>
          controller.error(new DOMException('aborted', 'AbortError')),
        );
      },
    });
    return new Response(body, { status: 200 });
  };

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ['no reply comes', silent],
    ['the reply stops halfway', stopsHalfway],
  ])('fails the request after 30 s when %s, as a failure of its own kind', async (_name, service) => {
    const { apiFetch, REQUEST_TIME_LIMIT_MS } = await loadClient();
    fetchMock.mockImplementationOnce((_url: string, init: RequestInit) => service(init));
    const outcome = apiFetch('/books').then(
      () => 'answered',
      (error: Error) => error.name + ': ' + error.message,
    );
    await vi.advanceTimersByTimeAsync(REQUEST_TIME_LIMIT_MS - 1);
    let settled = false;
    void outcome.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    // Not "AbortError", which the account dialog takes for a dismissed passkey prompt.
    await expect(outcome).resolves.toBe('TimeoutError: timed out');
  });

  /** How a request ends, or 'waiting', after `ms` more of the clock. */
  async function after(outcome: Promise<string>, ms: number): Promise<string> {
    let settled = 'waiting';
    void outcome.then((value) => (settled = value));
    await vi.advanceTimersByTimeAsync(ms);
    return settled;
  }

  const ending = (request: Promise<unknown>) =>
    request.then(
      () => 'answered',
      (error: Error) => error.name,
    );

  it('reads a reply that keeps coming for several times the limit, and fails one that stops a limit after its last piece', async () => {
    const { apiFetch, REQUEST_TIME_LIMIT_MS: LIMIT } = await loadClient();
    const pieces = ['{"books":[', '{"id":"b1"}', ',{"id":"b2"}', ']}'];
    // The body comes at 0.9 of the limit between pieces, so it takes 2.7 limits in all.
    const trickle = (stopAfter: number) => (_url: string, init: RequestInit) => {
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          init.signal?.addEventListener('abort', () => controller.error(init.signal?.reason));
          pieces.slice(0, stopAfter).forEach((piece, at) =>
            setTimeout(
              () => {
                controller.enqueue(new TextEncoder().encode(piece));
                if (at === pieces.length - 1) controller.close();
              },
              at * LIMIT * 0.9,
            ),
          );
        },
      });
      return Promise.resolve(new Response(body, { status: 200 }));
    };

    fetchMock.mockImplementationOnce(trickle(pieces.length));
    const whole = apiFetch('/books');
    await vi.advanceTimersByTimeAsync(LIMIT * 2.7);
    await expect(whole).resolves.toEqual({ status: 200, data: { books: [{ id: 'b1' }, { id: 'b2' }] } });

    fetchMock.mockImplementationOnce(trickle(2));
    const cut = ending(apiFetch('/books'));
    // The last piece came at 0.9 of the limit: the request lives one whole limit beyond it.
    expect(await after(cut, LIMIT * 1.9 - 1)).toBe('waiting');
    expect(await after(cut, 1)).toBe('TimeoutError');
  });

  it.each([
    // A book too big for one limit's worth of the slowest line gets the time it takes on it.
    ['a big body', 1_000_000, Math.ceil((1_000_000 / 8_192) * 1000)],
    ['a small body', 1_000, 30_000],
  ])(
    'waits for the reply to %s to begin as long as the body takes at 64 kbit/s, never less than the limit',
    async (_name, size, wait) => {
      const { apiFetch } = await loadClient();
      fetchMock.mockImplementationOnce(
        (_url: string, init: RequestInit) =>
          new Promise<Response>((_resolve, reject) =>
            init.signal?.addEventListener('abort', () => reject(init.signal?.reason)),
          ),
      );
      const outcome = ending(apiFetch('/books/b1/sync', { body: { text: 'x'.repeat(size - 11) } }));
      expect(await after(outcome, wait - 1)).toBe('waiting');
      expect(await after(outcome, 1)).toBe('TimeoutError');
    },
  );

  it('leaves no timer behind once the reply is in', async () => {
    const { apiFetch } = await loadClient();
    reply(200, '{}');
    await apiFetch('/me');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('apiFetch in desktop mode', () => {
  it('asks the service origin with the bearer token and no cookies, asking the shell once', async () => {
    const invoke = installShell({ account_token: async () => 'tok-1' });
    const { apiFetch, accountBaseUrl } = await loadClient();
    reply(200, '{"books":[]}');
    reply(200, '{}');
    await apiFetch('/books');
    await apiFetch('/books/b1/sync', { body: { cursor: 0 } });
    const { url, init } = sent();
    expect(url).toBe(accountBaseUrl + '/api/books/b1/sync');
    expect(accountBaseUrl).toBe(import.meta.env.VITE_ACCOUNT_BASE_URL);
    expect(init.credentials).toBe('omit');
    expect(init.headers).toEqual({ 'content-type': 'application/json', authorization: 'Bearer tok-1' });
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['answers null', async () => null],
    ['fails', async () => Promise.reject('no token file')],
  ])('yields 401 and sends nothing when the shell %s, and does not ask again', async (_name, answer) => {
    const invoke = installShell({ account_token: answer });
    const { apiFetch, getAccountToken } = await loadClient();
    await expect(apiFetch('/books')).resolves.toEqual({ status: 401, data: {} });
    await expect(getAccountToken()).resolves.toBeNull();
    expect(fetchMock).not.toHaveBeenCalled();
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('uses the token of a sign-in at once', async () => {
    installShell({ account_token: async () => null, account_sign_in: async () => 'fresh' });
    const { apiFetch, desktopSignIn } = await loadClient();
    await expect(apiFetch('/me')).resolves.toEqual({ status: 401, data: {} });
    await desktopSignIn();
    reply(200, '{}');
    await apiFetch('/me');
    expect(sent().init.headers.authorization).toBe('Bearer fresh');
  });

  it('passes a failed sign-in on and keeps the token it had', async () => {
    installShell({
      account_token: async () => 'old',
      account_sign_in: async () => Promise.reject('timed out'),
    });
    const { desktopSignIn, getAccountToken } = await loadClient();
    await getAccountToken();
    await expect(desktopSignIn()).rejects.toBe('timed out');
    await expect(getAccountToken()).resolves.toBe('old');
  });

  // The token file still holds the token after a failed removal, and the next start signs in with
  // it: the page goes on with it too, until a removal succeeds.
  it('keeps the token while the shell cannot remove it from its file, and forgets it once it can', async () => {
    let fileLocked = true;
    const invoke = installShell({
      account_token: async () => 'tok',
      account_sign_out: async () => (fileLocked ? Promise.reject('timed out') : null),
    });
    const { apiFetch, desktopSignOut, getAccountToken } = await loadClient();
    await getAccountToken();
    await expect(desktopSignOut()).rejects.toBe('timed out');
    reply(200, '{}');
    await expect(apiFetch('/books')).resolves.toEqual({ status: 200, data: {} });
    expect(sent().init.headers.authorization).toBe('Bearer tok');

    fileLocked = false;
    await desktopSignOut();
    await expect(apiFetch('/books')).resolves.toEqual({ status: 401, data: {} });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls.map(([command]) => command)).toEqual([
      'account_token',
      'account_sign_out',
      'account_sign_out',
    ]);
  });

  it('keeps a sign-out that finishes while the shell is still being asked for the token', async () => {
    let answer: (token: string) => void = () => {};
    installShell({
      account_token: () => new Promise((resolve) => (answer = resolve)),
      account_sign_out: async () => null,
    });
    const { desktopSignOut, getAccountToken } = await loadClient();
    const asked = getAccountToken();
    await desktopSignOut();
    answer('stale');
    await expect(asked).resolves.toBeNull();
    await expect(getAccountToken()).resolves.toBeNull();
  });
});

describe('bookPath', () => {
  it.each([
    ['b1', undefined, '/books/b1'],
    ['b1', 'sync', '/books/b1/sync'],
    ['../me', 'sync', '/books/..%2Fme/sync'],
    ['a b?c#d', undefined, '/books/a%20b%3Fc%23d'],
  ] as const)('puts %j in one path segment', async (id, action, path) => {
    const { bookPath } = await loadClient();
    expect(bookPath(id, action)).toBe(path);
  });
});
