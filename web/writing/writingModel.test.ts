import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../store';
import { bookWords, chapterCount } from '../library/cardCounts';
import { chapterNavTargets, editorDocId, isPeekZone, openChapter } from './writingModel';

const item = (id: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body: `# ${id}\n\nsome words here`,
  updated: 0,
  versions: [],
  ...extra,
});

// part, chapter, scene, conflict copy, trashed chapter, note, plan, chapter
const items: BookItem[] = [
  item('p', { kind: 'part', title: 'Part', body: '' }),
  item('a'),
  item('s', { level: 2 }),
  item('x', { title: '__conflict__' }),
  item('t', { trashed: 1 }),
  item('n', { title: '__note__' }),
  item('plan', { title: '__plan__' }),
  item('b'),
];
const book = (activeId: string): Book => ({ id: 'B', title: '', author: '', created: 0, items, activeId });

describe('chapter navigation', () => {
  it.each([
    ['a', undefined, 's'],
    ['s', 'a', 'x'],
    ['x', 's', 'b'],
    ['b', 'x', undefined],
    ['n', undefined, 'plan'],
    ['plan', 'n', undefined],
  ])('from %s goes back to %s and on to %s', (open, prev, next) => {
    const b = book(open);
    const targets = chapterNavTargets(b, openChapter(b)!);
    expect(targets.prev?.id).toBe(prev);
    expect(targets.next?.id).toBe(next);
  });
});

describe('openChapter', () => {
  it.each([
    ['a', 'a'],
    ['t', undefined],
    ['p', undefined],
    ['gone', undefined],
  ])('activeId %s opens %s', (activeId, expected) => {
    expect(openChapter(book(activeId))?.id).toBe(expected);
  });
});

describe('book totals', () => {
  it('counts the manuscript only: no notes, plan or trash', () => {
    // a, s, x, b: four chapter-kind items of 5 words each ("#", id, and three words).
    expect(chapterCount(book('a'))).toBe(4);
    expect(bookWords(book('a'))).toBe(20);
  });
});

describe('editor identity and peek zone', () => {
  it('joins chapter, reloads and remote tick', () => {
    expect(editorDocId('id', 0, 3)).toBe('id:0:3');
  });

  it.each([
    [10, 40, false],
    [10, 100, true],
    [14, 100, false],
    [13, 61, true],
  ])('pointer at x %i, y %i peeks: %s', (x, y, expected) => {
    expect(isPeekZone(x, y)).toBe(expected);
  });
});
