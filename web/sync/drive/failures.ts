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

export type DriveFailureWord = typeof AUTH | typeof GSI | typeof LIBRARY_CHANGED | typeof DISCONNECTED;

export function driveFailure(word: DriveFailureWord): Error {
  return new Error(word);
}

export function isDriveFailure(error: unknown, word: DriveFailureWord): boolean {
  return error instanceof Error && !(error instanceof DriveError) && error.message === word;
}

/** A Drive request answered with a status outside 200-299 other than 401. */
export class DriveError extends Error {
  readonly status: number;

  constructor(status: number) {
    super(`drive ${status}`);
    this.name = 'DriveError';
    this.status = status;
  }
}
