import { describe, expect, it } from 'vitest';
import { openedAgainAfterEnding } from './reopenedPage';

describe('openedAgainAfterEnding', () => {
  it.each([
    ['the desktop program’s mark', { __QUILLBORNE_REOPENED__: true }, true, true],
    ['no mark', {}, true, false],
    // Only the program's own mark counts, not anything else under its name.
    ['a text in its place', { __QUILLBORNE_REOPENED__: 'true' }, true, false],
    ['a mark set to false', { __QUILLBORNE_REOPENED__: false }, true, false],
    // The web edition has no program to open it again.
    ['the mark in a browser', { __QUILLBORNE_REOPENED__: true }, false, false],
  ])('%s', (_what, page, desktop, expected) => {
    expect(openedAgainAfterEnding(page, desktop)).toBe(expected);
  });
});
