// @vitest-environment jsdom
// A page that still nests a block inside phrasing content (here: the balancing
// of raw tags switched off) must fail the export, never be handed over as done.
import 'fake-indexeddb/auto';
import { describe, expect, it, vi } from 'vitest';
import { book, chapter } from './booksForTest';
import { toEpub } from './epub';
import { htmlDocument } from './htmlDocument';

vi.mock('./inlineTags', async (original) => ({
  ...(await original<typeof import('./inlineTags')>()),
  balanceInlineTags: (html: string) => html,
}));

describe('a page that breaks the nesting rules', () => {
  const broken = book([chapter('# One\n\nHe said <i>hello\n\nNext paragraph.')]);

  it.each([
    ['EPUB', () => toEpub(broken)],
    ['HTML and print', () => htmlDocument(broken)],
  ])('fails the %s export', async (_, write) => {
    await expect(write()).rejects.toThrow(/structure/);
  });

  it('still writes a chapter whose tags are balanced', async () => {
    await expect(toEpub(book([chapter('# One\n\nHe said <i>hello</i>.')]))).resolves.toBeInstanceOf(
      Uint8Array,
    );
  });
});
