// The time limit of the Drive sync's requests. A request whose answer never comes would otherwise
// hold its pass, and with it every later pass, until the page is reloaded: the scheduler runs one
// pass at a time. Drive requests are bound by their silence (../transferLimit.ts); the page
// command that asks the shell for a token, which moves no bytes the page could watch, by its
// whole time.
import { TIMED_OUT, driveFailure } from './failures';

/**
 * The longest one Drive request may stay silent: no answer begun, or nothing more of its body come
 * (the account client's limit); and the longest a token may take to come from the shell.
 */
export const DRIVE_REQUEST_LIMIT_MS = 30_000;

const limit = { ms: DRIVE_REQUEST_LIMIT_MS };

/** The limit in force; tests shorten it so that a stalled request fails without a half-minute wait. */
export function driveRequestLimit(): number {
  return limit.ms;
}

export function setDriveRequestLimit(ms = DRIVE_REQUEST_LIMIT_MS): void {
  limit.ms = ms;
}

/**
 * Runs `work` under a time limit of `ms`. When it has not settled by then, its signal aborts it, so
 * that an answer arriving later is never read into the library, and the call fails with the
 * `timed_out` failure at once, also when the work cannot be aborted (a page command of the shell).
 */
export function withTimeLimit<T>(ms: number, work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => {
      reject(driveFailure(TIMED_OUT));
      abort.abort(driveFailure(TIMED_OUT));
    }, ms);
  });
  return Promise.race([work(abort.signal), expired]).finally(() => clearTimeout(timer));
}
