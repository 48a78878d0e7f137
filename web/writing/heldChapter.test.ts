import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../store';
import { heldIsLive, holdAfter, withHeldBack, type HeldChapter } from './heldChapter';

const chapter = (id: string, extra: Partial<BookItem> = {}): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body: '# ' + id,
  updated: 0,
  versions: [],
  ...extra,
});
const bookOf = (items: BookItem[], extra: Partial<Book> = {}): Book => ({
  id: 'b',
  title: '',
  author: '',
  created: 0,
  items,
  activeId: items[0].id,
  ...extra,
});

const before = bookOf([chapter('o'), chapter('r', { body: '# r b1' }), chapter('s')]);
const trashed = bookOf([chapter('o'), chapter('r', { body: '# r b1', trashed: 5 }), chapter('s')]);
const deleted = bookOf([chapter('o'), chapter('s')]);
const holding: HeldChapter = { item: 'r', instead: 'o', last: before.items[1], at: 1 };

describe('holdAfter', () => {
  it.each([
    ['its own chapter is open', 'r', before, true, null, { held: null, wentAway: false }],
    ['the writer picked another chapter', 'o', before, true, null, { held: null, wentAway: false }],
    [
      'it went to the trash while typed in',
      'o',
      trashed,
      true,
      null,
      { held: { ...holding, last: trashed.items[1] }, wentAway: false },
    ],
    ['it was deleted while typed in', 'o', deleted, true, null, { held: holding, wentAway: false }],
    [
      'it went to the trash with the keys elsewhere',
      'o',
      trashed,
      false,
      null,
      { held: null, wentAway: true },
    ],
    ['it was deleted with the keys elsewhere', 'o', deleted, false, null, { held: null, wentAway: true }],
    ['held, it stays gone', 'o', deleted, false, holding, { held: holding, wentAway: false }],
    ['held, another chapter opens', 's', trashed, true, holding, { held: null, wentAway: false }],
    ['held, it is open again', 'r', before, true, holding, { held: null, wentAway: false }],
  ] as const)('when %s', (_when, open, book, hasKeys, held, outcome) => {
    expect(holdAfter(held, 'r', open, book, before, hasKeys)).toEqual(outcome);
  });

  it('keeps the held chapter as last seen, text typed in the trash included', () => {
    const typed = bookOf([chapter('o'), chapter('r', { body: '# r b1q', trashed: 5 }), chapter('s')]);
    expect(holdAfter(holding, 'r', 'o', typed, trashed, true).held?.last.body).toBe('# r b1q');
  });
});

describe('the held chapter', () => {
  it.each([
    [before, true],
    [trashed, false],
    [deleted, false],
  ])('is live again or not (%#)', (book, live) => {
    expect(heldIsLive(holding, book)).toBe(live);
  });

  it('comes back where it was, without its Drive file, narration or pending deletion', () => {
    const linked: HeldChapter = {
      ...holding,
      last: {
        ...holding.last,
        seq: 4,
        drive: { fileId: 'f', version: '1', hash: 'h' },
        audio: { id: 'a', name: 'a.mp3', type: 'audio/mpeg', size: 1 },
      },
    };
    const back = withHeldBack(
      {
        ...deleted,
        removed: [
          { id: 'r', seq: 4 },
          { id: 'x', seq: 2 },
        ],
      },
      linked,
    );
    expect(back.items.map((item) => item.id)).toEqual(['o', 'r', 's']);
    expect(back.items[1]).toEqual({ ...holding.last, seq: 4, dirty: true });
    expect(back).toMatchObject({ orderDirty: true, removed: [{ id: 'x', seq: 2 }] });
    expect(withHeldBack(trashed, holding)).toBe(trashed);
  });
});
