import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../store';
import { lastSentence } from './lastSentence';

function chapter(body: string, updated: number, extra: Partial<BookItem> = {}): BookItem {
  return { id: `c${updated}`, kind: 'chapter', title: '', body, updated, versions: [], ...extra };
}

function book(items: BookItem[]): Book {
  return { id: 'b', title: 'B', author: '', created: 0, items, activeId: items[0]?.id ?? '' };
}

const long = 'x'.repeat(200);

describe('lastSentence', () => {
  it.each([
    [
      'the last of two sentences on the last prose line',
      '# One\n\nFirst line.\n\nIt rained. Then it stopped!',
      'Then it stopped!',
    ],
    [
      'headings, quotes and list items are not prose',
      'Prose here.\n\n> quoted\n- item\n* star\n## Sub',
      'Prose here.',
    ],
    ['a heading and a list only give nothing', '# Title\n\n- one\n- two', ''],
    ['an ellipsis ends a sentence too', 'Wait… and see', 'and see'],
    ['a full stop without space after it does not split', 'Version 2.5 is out', 'Version 2.5 is out'],
    ['a line longer than 110 characters keeps its last 108', long, '…' + 'x'.repeat(108)],
    ['a line of exactly 110 characters stays whole', 'y'.repeat(110), 'y'.repeat(110)],
    [
      'a guide comment is not the writer’s sentence',
      '# Çağrı\n\n<!-- Show the need. Do not state it. -->\n\n',
      '',
    ],
    ['prose around a guide comment is found', '# One\n\n<!-- hint -->\n\nShe left. Early.', 'Early.'],
    ['a guide spread over lines is skipped whole', 'Real text.\n<!-- a\nb. c -->', 'Real text.'],
  ])('%s', (_name, body, expected) => {
    expect(lastSentence(book([chapter(body, 1)]))).toBe(expected);
  });

  it('reads the chapter changed last, and does not fall back to an older one', () => {
    const older = chapter('Older prose.', 1);
    const newer = chapter('# Heading only', 2);
    expect(lastSentence(book([older, newer]))).toBe('');
    expect(lastSentence(book([chapter('Older prose.', 3), newer]))).toBe('Older prose.');
  });

  it('skips blank, trashed, note and part items', () => {
    const items: BookItem[] = [
      chapter('Kept.', 1),
      chapter('   ', 9),
      chapter('Trashed.', 8, { trashed: 5 }),
      chapter('A note.', 7, { title: '__note__' }),
      { ...chapter('', 6), kind: 'part', title: 'Part', body: 'Part text.' },
    ];
    expect(lastSentence(book(items))).toBe('Kept.');
  });

  it('cuts by characters, never inside a surrogate pair', () => {
    const emoji = '😀'.repeat(120);
    expect(Array.from(lastSentence(book([chapter(emoji, 1)])))).toHaveLength(109);
  });
});
