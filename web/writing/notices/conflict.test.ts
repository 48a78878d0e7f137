import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../../store';
import { keepLocal, keepRemote } from './conflict';
import { conflictText, conflictTexts } from './conflictTexts';

const item = (id: string): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body: id,
  updated: 0,
  versions: [],
});

const book = (extra: Partial<Book>): Book => ({
  id: 'b',
  title: 'Theirs',
  author: 'Them',
  genre: 'roman',
  created: 0,
  activeId: 'a',
  items: ['a', 'b', 'c', 'new'].map(item),
  ...extra,
});

const ids = (b: Book) => b.items.map((it) => it.id).join(',');

describe('keepLocal', () => {
  it.each<[string, Partial<Book>, Partial<Book>]>([
    [
      'a pending detail change survives an order conflict',
      { metaDirty: true, syncConflict: { order: ['c', 'b', 'a'] } },
      { metaDirty: true, orderDirty: true },
    ],
    [
      'a pending move survives a details conflict',
      { orderDirty: true, syncConflict: { meta: { title: 'Mine' } } },
      { metaDirty: true, orderDirty: true, title: 'Mine' },
    ],
    [
      'flags that were clear stay clear for what was not kept',
      { syncConflict: { meta: { author: 'Me' } } },
      { metaDirty: true, orderDirty: undefined, author: 'Me', title: 'Theirs' },
    ],
  ])('%s', (_name, before, expected) => {
    const after = keepLocal(book(before));
    expect(after).toMatchObject(
      Object.fromEntries(Object.entries(expected).filter(([, v]) => v !== undefined)),
    );
    for (const [key, value] of Object.entries(expected))
      if (value === undefined) expect(after).not.toHaveProperty(key);
    expect(after).not.toHaveProperty('syncConflict');
  });

  it('re-sorts by the kept order; items made after the conflict go last, in their order', () => {
    const after = keepLocal(
      book({ items: ['x', 'a', 'b', 'y', 'c'].map(item), syncConflict: { order: ['c', 'a', 'b'] } }),
    );
    expect(ids(after)).toBe('c,a,b,x,y');
  });

  it('copies all four kept details', () => {
    const meta = { title: 'Mine', author: 'Me', genre: 'diger' as const, lang: 'de' };
    expect(keepLocal(book({ syncConflict: { meta } }))).toMatchObject(meta);
  });
});

describe('keepRemote', () => {
  it('drops the report and nothing else', () => {
    const before = book({ metaDirty: false, syncConflict: { meta: { title: 'Mine' }, order: ['c'] } });
    const after = keepRemote(before);
    expect(after).not.toHaveProperty('syncConflict');
    expect({ ...after, syncConflict: before.syncConflict }).toEqual(before);
  });
});

describe('conflict texts', () => {
  it.each([
    ['ku', conflictTexts.ku.keepLocal],
    ['ota', conflictTexts.ota.keepLocal],
    ['xx', 'Apply my change'],
  ])('%s reads %s', (lang, text) => {
    expect(conflictText(lang).keepLocal).toBe(text);
  });
});
