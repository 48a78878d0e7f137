// The Google access token for Drive, held in page memory only. Inside the shell it comes from the
// page command `google_token` (stored refresh token first, browser sign-in when asked to); in the web
// edition from Google's browser token client.
import { shellApi } from '../account';
import { AUTH, GSI, driveFailure } from './failures';
import { DRIVE_SCOPE, GOOGLE_IDENTITY_SCRIPT, GOOGLE_WEB_CLIENT_ID } from './driveSettings';
import { driveRequestLimit, withTimeLimit } from './timeLimit';

/** A token is handed out from the cache only while it has more than this left to live. */
export const TOKEN_MARGIN_MS = 60_000;
const INTERACTIVE_LIMIT_MS = 120_000;
const SILENT_LIMIT_MS = 15_000;
const DEFAULT_LIFETIME_S = 3600;

interface GoogleToken {
  access_token: string;
  expires_in: number;
}

interface TokenAnswer {
  access_token?: string;
  expires_in?: number | string;
}

interface TokenClient {
  requestAccessToken(options: { prompt: string }): void;
}

/** The part of Google's browser sign-in script that the program uses. */
export interface GoogleAccounts {
  oauth2: {
    initTokenClient(config: {
      client_id: string;
      scope: string;
      callback: (answer: TokenAnswer) => void;
      error_callback: (error: unknown) => void;
    }): TokenClient;
    revoke(token: string, done?: () => void): void;
  };
}

/** `cleared` counts the times the cache was emptied. */
const cache = { token: '', expiry: 0, cleared: 0 };

/**
 * Caches an answer, unless the cache was emptied since it was asked for: a disconnection, or Drive
 * refusing the token, came after the request, and an answer arriving late (after its caller's time
 * limit) must not bring a token back that the writer ended.
 */
function remember(token: string, lifetimeSeconds: number, askedAt: number): string {
  if (cache.cleared !== askedAt) return token;
  cache.token = token;
  cache.expiry = Date.now() + lifetimeSeconds * 1000;
  return token;
}

/** Forgets the cached token: after Drive refused it, and when the writer disconnects. */
export function clearGoogleToken(): void {
  cache.token = '';
  cache.expiry = 0;
  cache.cleared += 1;
}

/** The cached token whatever its age, for revoking it on disconnect; empty when there is none. */
export function cachedGoogleToken(): string {
  return cache.token;
}

export async function getGoogleToken(interactive: boolean): Promise<string> {
  if (cache.token && Date.now() < cache.expiry - TOKEN_MARGIN_MS) return cache.token;
  const askedAt = cache.cleared;
  const shell = shellApi();
  if (shell) {
    const ask = shell.core.invoke<GoogleToken>('google_token', { interactive }).catch(() => {
      // The shell's one-line reason is not for the writer: every failure means "no token".
      throw driveFailure(AUTH);
    });
    // A silent token is one refresh request; one that never answers would hold the pass that asked
    // for it. The writer's own sign-in is bounded by the shell's flow, which waits for the browser.
    const answer = await (interactive ? ask : withTimeLimit(driveRequestLimit(), () => ask));
    if (!answer || typeof answer.access_token !== 'string' || answer.access_token === '') {
      throw driveFailure(AUTH);
    }
    return remember(answer.access_token, Number(answer.expires_in) || DEFAULT_LIFETIME_S, askedAt);
  }
  await loadGoogleIdentity();
  return requestWebToken(interactive, askedAt);
}

function googleAccounts(): GoogleAccounts | undefined {
  const google = (globalThis as { google?: { accounts?: GoogleAccounts } }).google;
  return google?.accounts;
}

function requestWebToken(interactive: boolean, askedAt: number): Promise<string> {
  const accounts = googleAccounts();
  if (!accounts) return Promise.reject(driveFailure(GSI));
  return new Promise<string>((resolve, reject) => {
    // An answer that comes after the limit still fills the cache for the next caller.
    const limit = setTimeout(
      () => reject(driveFailure(AUTH)),
      interactive ? INTERACTIVE_LIMIT_MS : SILENT_LIMIT_MS,
    );
    const client = accounts.oauth2.initTokenClient({
      client_id: GOOGLE_WEB_CLIENT_ID,
      scope: DRIVE_SCOPE,
      callback: (answer) => {
        clearTimeout(limit);
        if (!answer || typeof answer.access_token !== 'string' || answer.access_token === '') {
          reject(driveFailure(AUTH));
          return;
        }
        resolve(remember(answer.access_token, Number(answer.expires_in) || DEFAULT_LIFETIME_S, askedAt));
      },
      error_callback: () => {
        clearTimeout(limit);
        reject(driveFailure(AUTH));
      },
    });
    client.requestAccessToken({ prompt: interactive ? 'select_account' : '' });
  });
}

let identityLoad: Promise<void> | undefined;

/** Loads Google's browser sign-in script once; a failed load is forgotten so the next call retries. */
export function loadGoogleIdentity(): Promise<void> {
  if (googleAccounts()) return Promise.resolve();
  if (!identityLoad) {
    identityLoad = new Promise<void>((resolve, reject) => {
      const script = document.createElement('script');
      script.src = GOOGLE_IDENTITY_SCRIPT;
      script.async = true;
      script.onload = () => resolve();
      script.onerror = () => {
        identityLoad = undefined;
        script.remove();
        reject(driveFailure(GSI));
      };
      document.head.appendChild(script);
    });
  }
  return identityLoad;
}

/** Revokes the cached token with Google (web edition only, and only when the script is loaded). */
export function revokeGoogleToken(): void {
  const accounts = googleAccounts();
  if (cache.token && accounts && !shellApi()) accounts.oauth2.revoke(cache.token, () => undefined);
}
