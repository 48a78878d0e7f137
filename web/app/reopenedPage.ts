/**
 * The mark that the desktop program sets in the page it opens again after the web engine's process
 * of the page before ended while the writer worked (a crash, the system's memory limit). The
 * program gives it to the top frame of its own pages only, and only for that one load, before any
 * of the page's scripts run; nothing the page runs can change it.
 */
const REOPENED_MARK = '__QUILLBORNE_REOPENED__';

/**
 * Whether this page is the one the desktop program opened again after an ending. Only the desktop
 * program sets the mark, so the web edition never looks at it: a page of a browser cannot be told
 * that it lost keys it never had.
 */
export function openedAgainAfterEnding(page: object, desktop: boolean): boolean {
  return desktop && (page as Record<string, unknown>)[REOPENED_MARK] === true;
}
