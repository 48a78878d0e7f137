import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  WRITER_PLACE_KEY,
  forgetPlaceAfterEnding,
  holdPlaceAfterEnding,
  keepWriterPlace,
  placeAfterEnding,
  readWriterPlace,
  takePlaceAfterEnding,
  type WriterPlace,
} from './writerPlace';

/** A session storage of the page's own, in memory; `refuse` makes every call throw as a locked-down one does. */
function memoryStorage(refuse = false): Storage & { writes: number } {
  const values = new Map<string, string>();
  const guard = () => {
    if (refuse) throw new DOMException('refused', 'SecurityError');
  };
  return {
    writes: 0,
    get length() {
      return values.size;
    },
    key: (index: number) => [...values.keys()][index] ?? null,
    getItem(key: string) {
      guard();
      return values.get(key) ?? null;
    },
    setItem(key: string, value: string) {
      guard();
      this.writes += 1;
      values.set(key, value);
    },
    removeItem: (key: string) => void values.delete(key),
    clear: () => values.clear(),
  };
}

const chapterText = '# Fenerin Son Gecesi\n\nThe keeper climbed the stairs.';
const kept = (extra: Partial<WriterPlace> = {}): WriterPlace => ({
  book: 'B',
  chapter: 'C',
  pos: 30,
  length: chapterText.length,
  ...extra,
});

afterEach(() => {
  forgetPlaceAfterEnding();
  vi.useRealTimers();
});

describe('where the caret goes in the page opened again after an ending', () => {
  it.each([
    ['the kept place, when it names this chapter and the text is the one it was taken in', kept(), 30],
    ['the kept place at the very start, where the writer had put it', kept({ pos: 0 }), 0],
    [
      'the end, when the ended page lost keys it had not yet written',
      kept({ length: chapterText.length + 4 }),
      -1,
    ],
    ['the end, when the page opens on another chapter', kept({ chapter: 'other' }), -1],
    ['the end, when the page opens on another book', kept({ book: 'other' }), -1],
    ['the end, when no place was kept', null, -1],
  ])('%s', (_case, place, expected) => {
    const at = placeAfterEnding(place, 'B', 'C', chapterText);
    expect(at).toBe(expected === -1 ? chapterText.length : expected);
    // Whatever was kept, the caret never stands before the heading unless the writer put it there.
    if (place?.pos !== 0) expect(at).toBeGreaterThan(chapterText.indexOf('\n'));
  });
});

describe('the kept place as read back', () => {
  it.each([
    ['nothing kept', null],
    ['not JSON', '{"book":'],
    ['not an object', '12'],
    ['a field missing', JSON.stringify({ book: 'B', chapter: 'C', pos: 3 })],
    ['a negative offset', JSON.stringify({ ...kept(), pos: -1 })],
    ['an offset that is not whole', JSON.stringify({ ...kept(), pos: 1.5 })],
    ['an offset past the text it was taken in', JSON.stringify({ ...kept(), pos: 99, length: 10 })],
  ])('%s reads as no place', (_case, stored) => {
    const storage = memoryStorage();
    if (stored !== null) storage.setItem(WRITER_PLACE_KEY, stored);
    expect(readWriterPlace(storage)).toBeNull();
  });

  it('refused storage reads as no place', () => {
    expect(readWriterPlace(memoryStorage(true))).toBeNull();
    expect(readWriterPlace(null)).toBeNull();
  });
});

describe('keeping the place as the writer works', () => {
  it('a burst of moves writes once, a moment later, the place where the caret then stands', () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    let caret = 10;
    const read = vi.fn(() => kept({ pos: caret }));
    const keeper = keepWriterPlace(storage, read, 250);
    for (let key = 0; key < 20; key += 1) {
      caret += 1;
      keeper.moved();
    }
    // Nothing is read on the keys' own path.
    expect(read).not.toHaveBeenCalled();
    expect(storage.writes).toBe(0);
    vi.advanceTimersByTime(250);
    expect(read).toHaveBeenCalledTimes(1);
    expect(readWriterPlace(storage)).toEqual(kept({ pos: 30 }));

    // A later move writes again; one that leaves the place as it was writes nothing.
    caret = 12;
    keeper.moved();
    vi.advanceTimersByTime(250);
    expect(readWriterPlace(storage)).toEqual(kept({ pos: 12 }));
    keeper.moved();
    vi.advanceTimersByTime(250);
    expect(storage.writes).toBe(2);
  });

  it('writes nothing without an editor, and a stopped keeper drops what it had not written', () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const withoutEditor = keepWriterPlace(storage, () => null, 250);
    withoutEditor.moved();
    vi.advanceTimersByTime(250);
    const stopped = keepWriterPlace(storage, () => kept(), 250);
    stopped.moved();
    stopped.stop();
    vi.advanceTimersByTime(250);
    expect(storage.writes).toBe(0);
  });

  it('refused storage keeps nothing and the writer sees no failure', () => {
    vi.useFakeTimers();
    const keeper = keepWriterPlace(memoryStorage(true), () => kept(), 250);
    keeper.moved();
    expect(() => vi.advanceTimersByTime(250)).not.toThrow();
  });
});

describe('the place handed to the first editor of a page opened again', () => {
  it('goes to that editor once; later editors open as any chapter does', () => {
    const storage = memoryStorage();
    storage.setItem(WRITER_PLACE_KEY, JSON.stringify(kept({ pos: 22 })));
    holdPlaceAfterEnding(storage);
    // What this page keeps from now on does not change what the ended page left.
    storage.setItem(WRITER_PLACE_KEY, JSON.stringify(kept({ pos: 5 })));
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBe(22);
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
  });

  it('a page opened again without a kept place puts the caret at the end', () => {
    holdPlaceAfterEnding(memoryStorage());
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBe(chapterText.length);
  });

  it('a page that was not opened again, or opened again on the library page, hands no place', () => {
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
    holdPlaceAfterEnding(memoryStorage());
    forgetPlaceAfterEnding();
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
  });
});
