// The Drive sync's failures travel as values whose message is a fixed word, or as a DriveError with
// the HTTP status; only the scheduler turns them into a status the writer sees.

/** No Google token could be had, or Drive answered 401. */
export const AUTH = 'auth';
/** Web edition: Google's browser sign-in script did not load. */
export const GSI = 'gsi';
/** The library's owner changed during a pass. */
export const LIBRARY_CHANGED = 'library_changed';
/** The writer disconnected the library from Drive during a pass. */
export const DISCONNECTED = 'disconnected';
/** A request got no whole answer within its time limit: a failure like no answer at all. */
export const TIMED_OUT = 'timed_out';

export type DriveFailureWord =
  typeof AUTH | typeof GSI | typeof LIBRARY_CHANGED | typeof DISCONNECTED | typeof TIMED_OUT;

export function driveFailure(word: DriveFailureWord): Error {
  return new Error(word);
}

export function isDriveFailure(error: unknown, word: DriveFailureWord): boolean {
  return error instanceof Error && !(error instanceof DriveError) && error.message === word;
}

/** A Drive request answered with a status outside 200-299 other than 401. */
export class DriveError extends Error {
  readonly status: number;
  /** How long Drive asked the client to wait before the next request (its Retry-After), in ms. */
  readonly retryAfterMs: number | undefined;

  constructor(status: number, retryAfterMs?: number) {
    super(`drive ${status}`);
    this.name = 'DriveError';
    this.status = status;
    this.retryAfterMs = retryAfterMs;
  }
}

/**
 * A Retry-After header as a wait in ms: either whole seconds or an HTTP date. A date in the past
 * asks for no wait; anything unreadable asks for nothing, and the scheduler's own delay applies.
 */
export function parseRetryAfter(value: string | null, now = Date.now()): number | undefined {
  if (value === null) return undefined;
  const text = value.trim();
  if (/^\d+$/.test(text)) return Number(text) * 1000;
  // Only the date forms: a bare number with a sign or a fraction is no valid header.
  if (!/[a-z]/i.test(text)) return undefined;
  const at = Date.parse(text);
  return Number.isNaN(at) ? undefined : Math.max(0, at - now);
}
