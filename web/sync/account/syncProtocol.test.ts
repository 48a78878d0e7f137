import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../../store';
import { buildSyncRequest, readSyncResponse } from './syncProtocol';

function item(id: string, extra: Partial<BookItem> = {}): BookItem {
  return { id, kind: 'chapter', title: '', body: '# ' + id, updated: 0, versions: [], ...extra };
}

function book(items: BookItem[], extra: Partial<Book> = {}): Book {
  return {
    id: 'b1',
    title: 'Book',
    author: 'Ann',
    genre: 'roman',
    created: 0,
    items,
    activeId: 'c1',
    ...extra,
  };
}

const clean = { seq: 4, dirty: false };

describe('buildSyncRequest', () => {
  it('sends a new book whole: details, order with trashed items, every item, then removals', () => {
    const { request } = buildSyncRequest(
      book(
        [
          item('p1', { kind: 'part', title: 'One', body: '', dirty: true }),
          item('c1', { dirty: true }),
          item('s1', { level: 2, trashed: 5, dirty: true }),
        ],
        { lang: 'de', metaDirty: true, orderDirty: true, removed: [{ id: 'gone', seq: 9 }] },
      ),
    );
    expect(JSON.stringify(request)).toBe(
      JSON.stringify({
        cursor: 0,
        meta: { title: 'Book', author: 'Ann', genre: 'roman', lang: 'de' },
        order: ['p1', 'c1', 's1'],
        items: [
          { id: 'p1', kind: 'part', title: 'One', body: '', baseSeq: 0 },
          { id: 'c1', kind: 'chapter', title: '', body: '# c1', baseSeq: 0 },
          { id: 's1', kind: 'scene', title: '', body: '# s1', baseSeq: 0 },
          { id: 'gone', kind: 'chapter', title: '', body: '', baseSeq: 9, deleted: true },
        ],
      }),
    );
  });

  it.each([
    ['a clean remote book', {}, '{"cursor":7,"items":[]}'],
    [
      'changed details only',
      { metaDirty: true, genre: undefined, lang: 'xx' },
      '{"cursor":7,"meta":{"title":"Book","author":"Ann"},"items":[]}',
    ],
    ['changed order only', { orderDirty: true }, '{"cursor":7,"order":["c1","c2"],"items":[]}'],
  ])('sends %s', (_name, extra, json) => {
    const { request } = buildSyncRequest(
      book([item('c1', clean), item('c2', { seq: 5 })], { remote: true, cursor: 7, ...extra }),
    );
    expect(JSON.stringify(request)).toBe(json);
  });

  it.each([
    ['dirty with a seq', { dirty: true, seq: 3 }, 3],
    ['never sent', {}, 0],
    ['dirty false without seq', { dirty: false }, null],
    ['clean with a seq', { seq: 3 }, null],
  ])('an item %s goes with baseSeq %s', (_name, extra, baseSeq) => {
    const { request, sent } = buildSyncRequest(book([item('c1', extra)], { remote: true }));
    expect(request.items.map((entry) => entry.baseSeq)).toEqual(baseSeq === null ? [] : [baseSeq]);
    expect(sent.items.has('c1')).toBe(baseSeq !== null);
  });

  it('remembers every field it sent, the order and the details', () => {
    const { sent } = buildSyncRequest(
      book([item('c1', { dirty: true, level: 2 })], { remote: true, removed: [{ id: 'r', seq: 2 }] }),
    );
    expect(sent.items.get('c1')).toEqual({ kind: 'scene', title: '', body: '# c1' });
    expect(sent.removed).toEqual(new Map([['r', 2]]));
    expect(sent.order).toEqual(['c1']);
    expect(sent.meta).toEqual({ title: 'Book', author: 'Ann', genre: 'roman', lang: undefined });
    expect([sent.sentMeta, sent.sentOrder]).toEqual([false, false]);
  });
});

describe('readSyncResponse', () => {
  const base = { accepted: {}, items: [], conflicts: [], cursor: 3 };

  it('reads a full reply', () => {
    const reply = readSyncResponse({
      ...base,
      accepted: { a: 4 },
      items: [
        { id: 'x', kind: 'scene', title: '', body: 'b', seq: 5, extra: 1 },
        { id: 'y', seq: 6, deleted: true },
      ],
      conflicts: [{ id: 'x' }],
      metadataConflicts: ['order'],
      order: ['x'],
      meta: { title: 'T', author: 'A', genre: '', lang: 'en' },
    });
    expect(reply).toEqual({
      accepted: { a: 4 },
      items: [
        { id: 'x', kind: 'scene', title: '', body: 'b', seq: 5 },
        { id: 'y', kind: 'chapter', title: '', body: '', seq: 6, deleted: true },
      ],
      conflicts: [{ id: 'x' }],
      metadataConflicts: ['order'],
      order: ['x'],
      meta: { title: 'T', author: 'A', genre: '', lang: 'en' },
      cursor: 3,
    });
  });

  it('keeps ids that name properties of plain objects as ordinary ids', () => {
    const reply = readSyncResponse(JSON.parse('{"accepted":{"__proto__":4},"items":[],"conflicts":[]}'));
    expect(Object.keys(reply.accepted)).toEqual(['__proto__']);
    expect(Object.hasOwn(reply.accepted, 'toString')).toBe(false);
  });

  it.each([
    ['no object', null],
    ['no accepted', { items: [], conflicts: [] }],
    ['no items', { accepted: {}, conflicts: [] }],
    ['no conflicts', { accepted: {}, items: [] }],
    ['an accepted value that is no number', { ...base, accepted: { a: '4' } }],
    ['a live item without body', { ...base, items: [{ id: 'x', kind: 'chapter', title: '', seq: 1 }] }],
    ['an item of unknown kind', { ...base, items: [{ id: 'x', kind: 'poem', title: '', body: '', seq: 1 }] }],
    ['an item without seq', { ...base, items: [{ id: 'x', kind: 'chapter', title: '', body: '' }] }],
  ])('refuses a reply with %s', (_name, data) => {
    expect(() => readSyncResponse(data)).toThrow(/malformed sync reply/);
  });
});
