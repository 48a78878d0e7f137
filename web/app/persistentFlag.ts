/** localStorage key of the contents sidebar's pinned state. */
export const SIDEBAR_KEY = 'qb-sidebar';
/** localStorage key of whether the formatting toolbar is shown. */
export const TOOLS_KEY = 'qb-tools';
/**
 * localStorage key of whether the page last showed an open book. Only a hint for the next start,
 * which then fetches the editor before the database has answered; the stored library decides.
 */
export const OPENS_BOOK_KEY = 'qb-opens-book';

/** A flag stored as "1" or "0"; unreadable storage reads as false. */
export function readFlag(key: string): boolean {
  try {
    return window.localStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}

/** Unwritable storage (private mode, quota, a refused origin) simply keeps the flag for this page. */
export function writeFlag(key: string, value: boolean): void {
  try {
    window.localStorage.setItem(key, value ? '1' : '0');
  } catch {
    // Nothing to tell the writer: the flag still holds until the page closes.
  }
}
