// The front end's one door to the account web service. Inside the desktop shell requests go to the
// service's own origin (a build setting) with a bearer token that the shell keeps; in a plain browser
// they go to the page's own origin with its cookies.
import type { AccountUser } from '../../store';
import { sendWithinLimit } from '../transferLimit';
import { sharedSession } from './sharedSession';
import { shellApi } from './shellApi';

/** The service's origin for desktop mode, fixed when the front end is built. */
export const accountBaseUrl: string = import.meta.env.VITE_ACCOUNT_BASE_URL.replace(/\/+$/, '');

/**
 * The longest an account request may stay silent: no reply begun, or nothing more of its body come.
 * A reply that never comes would otherwise hold a sync pass, and every pass after it, for as long
 * as the connection stays open. A big book going up is held to it while its bytes move, and gets
 * longer for the answer once they are all out (../transferLimit.ts).
 */
export const REQUEST_TIME_LIMIT_MS = 30_000;

const limit = { ms: REQUEST_TIME_LIMIT_MS };

/** Tests shorten the limit, so that a stalled request fails without a half-minute wait. */
export function setRequestTimeLimit(ms = REQUEST_TIME_LIMIT_MS): void {
  limit.ms = ms;
}

/** A request that stayed silent for the time limit: a failure like no reply at all. */
export class RequestTimedOut extends Error {
  constructor() {
    super('timed out');
    // Not "AbortError": the account dialog reads that name as a passkey prompt the writer dismissed.
    this.name = 'TimeoutError';
  }
}

/** A reply body read as JSON; fields a caller reads may be absent whatever the status. */
export type ApiData = Record<string, unknown>;

export interface ApiResult {
  status: number;
  data: ApiData;
}

export interface ApiOptions {
  method?: string;
  /** Anything JSON can hold; `undefined` sends no body. */
  body?: unknown;
}

/** The body of `/api/me`. */
export interface MeResponse {
  user?: AccountUser;
  google?: boolean;
}

/** One entry of the book list of `/api/books`. */
export interface RemoteBookSummary {
  id: string;
  title: string;
  author: string;
}

// The token lives only in page memory: undefined until the shell was asked, null when it has none.
let cachedToken: string | null | undefined;

/** The bearer token of desktop mode, asked from the shell once per page; null in a plain browser. */
export async function getAccountToken(): Promise<string | null> {
  const shell = shellApi();
  if (!shell) return null;
  if (cachedToken !== undefined) return cachedToken;
  let answer: string | null;
  try {
    const reply = await shell.core.invoke<unknown>('account_token');
    answer = typeof reply === 'string' ? reply : null;
  } catch {
    answer = null;
  }
  // A sign-in or sign-out that finished while the shell was being asked is newer than this answer;
  // storing the answer over it would bring a signed-out token back.
  if (cachedToken === undefined) cachedToken = answer;
  return cachedToken;
}

/** Runs the shell's browser approval flow; its failure text reaches the caller, the cache unchanged. */
export async function desktopSignIn(): Promise<void> {
  const shell = shellApi();
  if (!shell) throw new Error('desktop sign-in needs the desktop shell');
  const token = await shell.core.invoke<unknown>('account_sign_in');
  if (typeof token !== 'string') throw new Error('sign-in failed');
  cachedToken = token;
}

/**
 * Has the shell remove the token from its token file. The page's copy stays: a removal that failed
 * (another program kept the file locked) left the token in the file, and the next start would be
 * signed in with it, so the page must go on as signed in too. The shell's failure text reaches the
 * caller.
 */
export async function removeStoredAccountToken(): Promise<void> {
  const shell = shellApi();
  if (shell) await shell.core.invoke('account_sign_out');
}

/** Forgets the page's copy of the token: requests of desktop mode then yield 401 unsent. */
export function forgetAccountToken(): void {
  cachedToken = null;
}

/** Removes the token from the token file and, once it is gone there, from the page. */
export async function desktopSignOut(): Promise<void> {
  await removeStoredAccountToken();
  forgetAccountToken();
}

/** A request path for one book; the id is one path segment whatever characters it holds. */
export function bookPath(bookId: string, action?: 'sync'): string {
  return '/books/' + encodeURIComponent(bookId) + (action ? '/' + action : '');
}

function readBody(text: string): ApiData {
  if (text === '') return {};
  try {
    const parsed: unknown = JSON.parse(text);
    // A body of `null` or a bare value would make every caller's field read throw.
    return typeof parsed === 'object' && parsed !== null ? (parsed as ApiData) : {};
  } catch {
    return {};
  }
}

/**
 * The web edition's requests whose reply may sign the browser in to another account or out of one:
 * the session is the cookie every page of the origin shares, so the other pages are told around them.
 */
const SESSION_PATHS = new Set([
  '/auth/login/verify',
  '/auth/register/verify',
  '/auth/recover',
  '/auth/google',
  '/auth/logout',
]);

/**
 * Sends one JSON request to `/api` + `path` and yields the reply's status and body. A reply of any
 * status is a result; only a request that gets no reply, or stays silent for the time limit, fails.
 * Desktop mode without a token yields 401 and sends nothing.
 */
export async function apiFetch(path: string, options: ApiOptions = {}): Promise<ApiResult> {
  if (SESSION_PATHS.has(path) && shellApi() === undefined) {
    return sharedSession.change(() => sendRequest(path, options));
  }
  return sendRequest(path, options);
}

async function sendRequest(path: string, options: ApiOptions): Promise<ApiResult> {
  const headers: Record<string, string> = {};
  const hasBody = options.body !== undefined;
  if (hasBody) headers['content-type'] = 'application/json';
  const desktop = shellApi() !== undefined;
  if (desktop) {
    const token = await getAccountToken();
    if (token === null) return { status: 401, data: {} };
    headers.authorization = 'Bearer ' + token;
  }
  const body = hasBody ? JSON.stringify(options.body) : undefined;
  return sendWithinLimit(
    limit.ms,
    () => new RequestTimedOut(),
    (desktop ? accountBaseUrl : '') + '/api' + path,
    {
      method: options.method ?? (hasBody ? 'POST' : 'GET'),
      headers,
      body,
      // The desktop page talks to another origin with its token alone; the web edition is signed
      // in by the service's own cookies.
      credentials: desktop ? 'omit' : 'same-origin',
    },
    async (response) => ({ status: response.status, data: readBody(await response.text()) }),
  );
}
