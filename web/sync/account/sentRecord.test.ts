import { describe, expect, it } from 'vitest';
import {
  MAX_PRINTS_PER_ITEM,
  MAX_RECORDED_ITEMS,
  SENT_RECORD_PREFIX,
  forgetRecordedBook,
  recordSending,
  recordedTexts,
  settleRecorded,
  type SentRecordStorage,
} from './sentRecord';
import { sentTextPrint } from './unanswered';
import type { SentItem } from './syncProtocol';

function memoryStorage() {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

const text = (body: string): SentItem => ({ kind: 'chapter', title: '', body });
const sending = (entries: Record<string, string>) =>
  new Map(Object.entries(entries).map(([id, body]) => [id, text(body)]));
const prints = (...bodies: string[]) => bodies.map((body) => sentTextPrint(text(body)));

describe('the record of sent texts', () => {
  it('keeps each owner’s texts apart, by book and item', () => {
    const storage = memoryStorage();
    recordSending('ann', 'b1', sending({ c1: 'ann one', c2: 'ann two' }), storage);
    recordSending('bo', 'b1', sending({ c1: 'bo one' }), storage);
    recordSending('ann', 'b2', sending({ c1: 'other book' }), storage);
    expect(recordedTexts('ann', 'b1', storage)).toEqual(
      new Map([
        ['c1', prints('ann one')],
        ['c2', prints('ann two')],
      ]),
    );
    expect(recordedTexts('bo', 'b1', storage)).toEqual(new Map([['c1', prints('bo one')]]));
    expect(recordedTexts(null, 'b1', storage)).toEqual(new Map());
    expect([...storage.map.keys()].every((key) => key.startsWith(SENT_RECORD_PREFIX))).toBe(true);
  });

  it('clears what went out up to the request a reply answered, and keeps what went out after it', () => {
    const storage = memoryStorage();
    const first = recordSending('ann', 'b1', sending({ c1: 'FIRST', c2: 'two' }), storage)!;
    const second = recordSending('ann', 'b1', sending({ c1: 'SECOND' }), storage)!;
    expect(second).toBeGreaterThan(first);
    // The reply to the first request names c1 only; the second request is still out.
    settleRecorded('ann', 'b1', ['c1'], first, storage);
    expect(recordedTexts('ann', 'b1', storage)).toEqual(
      new Map([
        ['c1', prints('SECOND')],
        ['c2', prints('two')],
      ]),
    );
    settleRecorded('ann', 'b1', ['c1', 'c2'], second, storage);
    expect(recordedTexts('ann', 'b1', storage)).toEqual(new Map());
    // The stamps go on rising after the record was emptied.
    expect(recordSending('ann', 'b1', sending({ c1: 'THIRD' }), storage)).toBeGreaterThan(second);
  });

  it('stays bounded: a few texts per item and a limited number of items, the oldest going first', () => {
    const storage = memoryStorage();
    const bodies = Array.from({ length: MAX_PRINTS_PER_ITEM + 3 }, (_, at) => 'text ' + at);
    for (const body of bodies) recordSending('ann', 'b1', sending({ c1: body }), storage);
    // A text sent again moves to the newest place instead of taking a second one.
    recordSending('ann', 'b1', sending({ c1: bodies[5] }), storage);
    const kept = bodies.slice(-MAX_PRINTS_PER_ITEM).filter((body) => body !== bodies[5]);
    expect(recordedTexts('ann', 'b1', storage).get('c1')).toEqual(prints(...kept, bodies[5]));

    const many = Object.fromEntries(
      Array.from({ length: MAX_RECORDED_ITEMS + 1 }, (_, at) => ['m' + at, 'long '.repeat(200)]),
    );
    recordSending('ann', 'b2', sending(many), storage);
    const left = recordedTexts('ann', 'b2', storage);
    expect(left.size).toBe(MAX_RECORDED_ITEMS);
    expect(left.has('m0')).toBe(false);
    expect(left.has('m' + MAX_RECORDED_ITEMS)).toBe(true);
    expect(recordedTexts('ann', 'b1', storage).size).toBe(0);
    // Fingerprints only, whatever the length of the texts.
    expect(storage.map.get(SENT_RECORD_PREFIX + 'ann')!.length).toBeLessThan(MAX_RECORDED_ITEMS * 100);
  });

  it('forgets a book as a whole', () => {
    const storage = memoryStorage();
    recordSending('ann', 'b1', sending({ c1: 'one' }), storage);
    recordSending('ann', 'b2', sending({ c1: 'two' }), storage);
    forgetRecordedBook('ann', 'b1', storage);
    expect(recordedTexts('ann', 'b1', storage)).toEqual(new Map());
    expect(recordedTexts('ann', 'b2', storage)).toEqual(new Map([['c1', prints('two')]]));
  });

  it.each<[string, SentRecordStorage | null]>([
    ['no storage', null],
    [
      'a full storage',
      {
        getItem: () => null,
        setItem: () => {
          throw new DOMException('full', 'QuotaExceededError');
        },
      },
    ],
  ])('says when the texts could not be recorded: %s', (_name, storage) => {
    expect(recordSending('ann', 'b1', sending({ c1: 'one' }), storage)).toBeUndefined();
    expect(recordedTexts('ann', 'b1', storage)).toEqual(new Map());
  });

  it.each(['not json', '{"next":"x","entries":[]}', '{"next":1,"entries":[{"book":"b1"}]}', '[]'])(
    'reads an unreadable stored value %s as empty and writes over it',
    (stored) => {
      const storage = memoryStorage();
      storage.map.set(SENT_RECORD_PREFIX + 'ann', stored);
      expect(recordedTexts('ann', 'b1', storage)).toEqual(new Map());
      expect(recordSending('ann', 'b1', sending({ c1: 'one' }), storage)).toBeDefined();
      expect(recordedTexts('ann', 'b1', storage)).toEqual(new Map([['c1', prints('one')]]));
    },
  );
});
