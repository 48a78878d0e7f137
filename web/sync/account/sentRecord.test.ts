import 'fake-indexeddb/auto';
import { clear, get, set } from 'idb-keyval';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sideRecords, type Book, type BookItem } from '../../store';
import {
  MAX_PRINTS_PER_ITEM,
  MAX_RECORDED_ITEMS,
  SENT_RECORD_PREFIX,
  forgetRecordedBook,
  recordSending,
  recordedTexts,
  sentRecordKey,
  sentTexts,
  settleRecorded,
} from './sentRecord';
import { sentTextPrint } from './unanswered';
import type { SentItem } from './syncProtocol';

const text = (body: string): SentItem => ({ kind: 'chapter', title: '', body });
const print = (body: string) => sentTextPrint(text(body));
/** One request's texts, each written at `changed`. */
const sending = (entries: Record<string, string>, changed = 7) =>
  new Map(Object.entries(entries).map(([id, body]) => [id, { print: print(body), changed }]));
/** What the record says of texts still in doubt, oldest first. */
const inDoubt = (...bodies: string[]) => bodies.map((body) => ({ print: print(body), changed: 7 }));
const reply = (accepted: Record<string, number>, refused: string[] = []) => ({
  accepted,
  conflicts: refused.map((id) => ({ id })),
});

const legacy = new Map<string, string>();

beforeEach(async () => {
  await clear();
  legacy.clear();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => legacy.get(key) ?? null,
    setItem: (key: string, value: string) => void legacy.set(key, value),
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the record of sent texts', () => {
  it('is kept in the database beside the library, each owner’s and each book’s apart, by item', async () => {
    await recordSending('ann', 'b1', sending({ c1: 'ann one', c2: 'ann two' }));
    await recordSending('bo', 'b1', sending({ c1: 'bo one' }));
    await recordSending('ann', 'b2', sending({ c1: 'other book' }));
    expect(await recordedTexts('ann', 'b1')).toEqual(
      new Map([
        ['c1', inDoubt('ann one')],
        ['c2', inDoubt('ann two')],
      ]),
    );
    expect(await recordedTexts('bo', 'b1')).toEqual(new Map([['c1', inDoubt('bo one')]]));
    expect(await recordedTexts(null, 'b1')).toEqual(new Map());
    expect(await get(sentRecordKey('ann', 'b1'))).toBeDefined();
    expect(await get(sentRecordKey('ann', 'b2'))).toBeDefined();
    expect(legacy.size).toBe(0);
  });

  it('reads and writes only the record of the book a request is about', async () => {
    await recordSending('ann', 'b1', sending({ c1: 'one' }));
    const before = await get(sentRecordKey('ann', 'b1'));
    const reads = vi.spyOn(sideRecords, 'read');
    const changes = vi.spyOn(sideRecords, 'change');
    const stamp = await recordSending('ann', 'b2', sending({ c1: 'two', c2: 'three' }));
    await settleRecorded('ann', 'b2', sending({ c1: 'two' }), reply({ c1: 5 }), stamp);
    await recordedTexts('ann', 'b2');
    const b2 = sentRecordKey('ann', 'b2');
    expect([...reads.mock.calls, ...changes.mock.calls].map(([key]) => key)).toEqual([b2, b2, b2]);
    expect(await get(sentRecordKey('ann', 'b1'))).toEqual(before);
    expect(JSON.stringify(await get(b2))).not.toContain('"b1"');
  });

  it('lands a settle left to run on its own before this page’s next use of the book’s record', async () => {
    const first = await recordSending('ann', 'b1', sending({ c1: 'FIRST' }));
    const change = sideRecords.change;
    let open!: () => void;
    const gate = new Promise<void>((resolve) => (open = resolve));
    vi.spyOn(sideRecords, 'change').mockImplementationOnce(async (key, apply) => {
      await gate;
      return change.call(sideRecords, key, apply);
    });
    const settling = settleRecorded('ann', 'b1', sending({ c1: 'FIRST' }), reply({ c1: 40 }), first);
    const read = recordedTexts('ann', 'b1');
    const forgetting = forgetRecordedBook('ann', 'b1');
    open();
    expect(await read).toEqual(new Map([['c1', [{ print: print('FIRST'), seq: 40, changed: 7 }]]]));
    await Promise.all([settling, forgetting]);
    expect(await get(sentRecordKey('ann', 'b1'))).toBeUndefined();
  });

  it('takes the fingerprint and the writing time of each sent item from the book', () => {
    const chapter = (id: string, updated: number): BookItem => ({
      id,
      kind: 'chapter',
      title: '',
      body: id,
      updated,
      versions: [],
    });
    const book = { items: [chapter('c1', 11), chapter('c2', 12)] } as Book;
    expect(sentTexts(book, new Map([['c2', text('c2')]]))).toEqual(
      new Map([['c2', { print: print('c2'), changed: 12 }]]),
    );
  });

  it('loses no text when two pages record at once, and gives each request its own stamp', async () => {
    const stamps = await Promise.all([
      recordSending('ann', 'b1', sending({ c1: 'from one page' })),
      recordSending('ann', 'b1', sending({ c1: 'from another' })),
    ]);
    expect(new Set(stamps).size).toBe(2);
    expect(await recordedTexts('ann', 'b1')).toEqual(
      new Map([['c1', inDoubt('from one page', 'from another')]]),
    );
  });

  it('settles what went out up to the request a reply answered, keeps what went out after it, and keeps what the service took at its seq', async () => {
    const first = (await recordSending('ann', 'b1', sending({ c1: 'FIRST', c2: 'two', c3: 'three' })))!;
    const second = (await recordSending('ann', 'b1', sending({ c1: 'SECOND' })))!;
    expect(second).toBeGreaterThan(first);
    // The reply to the first request accepts c1 and refuses c2; c3 it does not name.
    await settleRecorded(
      'ann',
      'b1',
      sending({ c1: 'FIRST', c2: 'two', c3: 'three' }),
      reply({ c1: 40 }, ['c2']),
      first,
    );
    expect(await recordedTexts('ann', 'b1')).toEqual(
      new Map([
        ['c1', [...inDoubt('SECOND'), { print: print('FIRST'), seq: 40, changed: 7 }]],
        ['c3', inDoubt('three')],
      ]),
    );
    await settleRecorded('ann', 'b1', sending({ c1: 'SECOND' }), reply({ c1: 41 }), second);
    const latest = [{ print: print('SECOND'), seq: 41, changed: 7 }];
    expect((await recordedTexts('ann', 'b1')).get('c1')).toEqual(latest);
    // Another page's reply that settles later with an earlier seq leaves the later one.
    await settleRecorded('ann', 'b1', sending({ c1: 'FIRST' }), reply({ c1: 40 }), first);
    expect((await recordedTexts('ann', 'b1')).get('c1')).toEqual(latest);
    // The stamps go on rising after the record was emptied.
    expect(await recordSending('ann', 'b1', sending({ c1: 'THIRD' }))).toBeGreaterThan(second);
  });

  it('settles a reply to a request it could not record up to now, and still keeps what it accepted', async () => {
    await recordSending('ann', 'b1', sending({ c1: 'FIRST' }));
    await settleRecorded('ann', 'b1', sending({ c1: 'SECOND' }), reply({ c1: 9 }), undefined);
    expect(await recordedTexts('ann', 'b1')).toEqual(
      new Map([['c1', [{ print: print('SECOND'), seq: 9, changed: 7 }]]]),
    );
  });

  it('stays bounded: a few texts per item and a limited number of items per book, the oldest going first', async () => {
    const bodies = Array.from({ length: MAX_PRINTS_PER_ITEM + 3 }, (_, at) => 'text ' + at);
    for (const body of bodies) await recordSending('ann', 'b1', sending({ c1: body }));
    // A text sent again moves to the newest place instead of taking a second one.
    await recordSending('ann', 'b1', sending({ c1: bodies[5] }));
    const kept = bodies.slice(-MAX_PRINTS_PER_ITEM).filter((body) => body !== bodies[5]);
    expect((await recordedTexts('ann', 'b1')).get('c1')).toEqual(inDoubt(...kept, bodies[5]));

    const many = Object.fromEntries(
      Array.from({ length: MAX_RECORDED_ITEMS + 1 }, (_, at) => ['m' + at, 'long '.repeat(200)]),
    );
    await recordSending('ann', 'b2', sending(many));
    const left = await recordedTexts('ann', 'b2');
    expect(left.size).toBe(MAX_RECORDED_ITEMS);
    expect(left.has('m0')).toBe(false);
    expect(left.has('m' + MAX_RECORDED_ITEMS)).toBe(true);
    // Another book's items are its own.
    expect((await recordedTexts('ann', 'b1')).size).toBe(1);
    // Fingerprints only, whatever the length of the texts.
    expect(JSON.stringify(await get(sentRecordKey('ann', 'b2'))).length).toBeLessThan(
      MAX_RECORDED_ITEMS * 100,
    );
  });

  it('forgets a book as a whole', async () => {
    await recordSending('ann', 'b1', sending({ c1: 'one' }));
    await recordSending('ann', 'b2', sending({ c1: 'two' }));
    await forgetRecordedBook('ann', 'b1');
    expect(await recordedTexts('ann', 'b1')).toEqual(new Map());
    expect(await get(sentRecordKey('ann', 'b1'))).toBeUndefined();
    expect(await recordedTexts('ann', 'b2')).toEqual(new Map([['c1', inDoubt('two')]]));
  });

  it('says when the database refuses the texts, and writes nothing to localStorage instead', async () => {
    vi.spyOn(sideRecords, 'change').mockRejectedValue(new DOMException('full', 'QuotaExceededError'));
    expect(await recordSending('ann', 'b1', sending({ c1: 'one' }))).toBeUndefined();
    expect(await recordedTexts('ann', 'b1')).toEqual(new Map());
    expect(legacy.size).toBe(0);
  });

  it.each([null, 'not a record', { next: 'x', entries: [] }, { next: 1, entries: [{ book: 'b1' }] }, []])(
    'reads an unreadable stored value %j as empty and writes over it',
    async (stored) => {
      await set(sentRecordKey('ann', 'b1'), stored);
      expect(await recordedTexts('ann', 'b1')).toEqual(new Map());
      expect(await recordSending('ann', 'b1', sending({ c1: 'one' }))).toBeDefined();
      expect(await recordedTexts('ann', 'b1')).toEqual(new Map([['c1', inDoubt('one')]]));
    },
  );
});

describe('a record an older page left in localStorage', () => {
  beforeEach(() => {
    legacy.set(
      SENT_RECORD_PREFIX + 'ann',
      JSON.stringify({
        next: 90,
        entries: [
          { book: 'b1', item: 'c1', prints: [[print('OLD'), 88]] },
          { book: 'b2', item: 'c1', prints: [[print('ELSEWHERE'), 89]] },
        ],
      }),
    );
  });

  it('is read beside the database’s, its texts of unknown age', async () => {
    await recordSending('ann', 'b1', sending({ c1: 'NEW' }));
    expect((await recordedTexts('ann', 'b1')).get('c1')).toEqual([
      ...inDoubt('NEW'),
      { print: print('OLD') },
    ]);
  });

  it('is settled by a reply that names the item, whatever its stamps, and forgets a book', async () => {
    const stamp = await recordSending('ann', 'b1', sending({ c1: 'NEW' }));
    expect(stamp).toBeLessThan(88);
    await settleRecorded('ann', 'b1', sending({ c1: 'NEW' }), reply({}, ['c1']), stamp);
    expect(await recordedTexts('ann', 'b1')).toEqual(new Map());
    expect(await recordedTexts('ann', 'b2')).toEqual(new Map([['c1', [{ print: print('ELSEWHERE') }]]]));
    await forgetRecordedBook('ann', 'b2');
    expect(await recordedTexts('ann', 'b2')).toEqual(new Map());
    expect(JSON.parse(legacy.get(SENT_RECORD_PREFIX + 'ann')!)).toEqual({ next: 90, entries: [] });
  });
});
