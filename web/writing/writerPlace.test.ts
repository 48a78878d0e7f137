import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  WRITER_PLACE_KEY,
  forgetPlaceAfterEnding,
  holdPlaceAfterEnding,
  keepWriterPlace,
  findWriterPlace,
  placeAfterEnding,
  placeIn,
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
/** The place of the caret at `pos` in `text` (this chapter's, by default), as the page keeps it. */
const kept = (pos = 30, text = chapterText, extra: Partial<WriterPlace> = {}): WriterPlace => ({
  ...placeIn('B', 'C', { length: text.length, sliceString: (from, to) => text.slice(from, to) }, pos, true),
  ...extra,
});

afterEach(() => {
  forgetPlaceAfterEnding();
  vi.useRealTimers();
});

// A chapter long enough for the kept text around the caret to be only part of it, with a word that
// comes back in it, so that a place found by a short stretch of text could be found twice.
const story = [
  '# Fenerin Son Gecesi',
  '',
  'The keeper climbed the stairs and lit the lamp. The sea was calm that night.',
  '',
  'At midnight the keeper heard a bell. The lamp flickered twice and the sea rose.',
  '',
  'By morning the lamp was cold.',
].join('\n');
const at = (text: string, marker: string) => text.indexOf(marker) + marker.length;
const middle = at(story, 'heard a bell');
const writing = story.slice(0, middle) + ' 12345' + story.slice(middle);
const typedAt = middle + ' 12345'.length;
const ending = story + ' 12345';
const refrain = 'And the sea rose over the rocks, and the sea fell back, and the light went round and round.';
const song = ['# Song', refrain, 'The keeper sang.', refrain, 'The keeper slept.', refrain].join('\n');
const inRefrain = song.indexOf(refrain, song.indexOf('sang.')) + refrain.indexOf('fell');

describe("finding the writer's place in the text the ended page left", () => {
  it.each([
    ['the text as it was', kept(middle, story), story, middle],
    [
      'the last keys lost at the caret',
      kept(typedAt, writing),
      writing.replace(' 12345', ' 123'),
      middle + 4,
    ],
    ['every key of the word being typed lost', kept(typedAt, writing), story, middle],
    [
      'keys stored after the place was kept, at the caret',
      kept(middle, story),
      story.slice(0, middle) + ' 12' + story.slice(middle),
      middle + 3,
    ],
    [
      'text added before the place, by another page',
      kept(middle, story),
      'Foreword.\n\n' + story,
      middle + 'Foreword.\n\n'.length,
    ],
    ['text added after the place', kept(middle, story), story + '\n\nThe end.', middle],
    [
      'the text after the caret deleted forward, with the text before it whole',
      kept(middle, story),
      story.slice(0, middle) + story.slice(middle + 12),
      middle,
    ],
    ['the very end, with the last keys lost', kept(ending.length, ending), story + ' 123', story.length + 4],
    [
      'the very end, with keys stored after the place was kept',
      kept(story.length, story),
      story + ' More.',
      story.length + ' More.'.length,
    ],
    ['the very start', kept(0, story), story, 0],
    // The text around the caret comes back in the chapter: the one nearest the place is taken.
    ['a refrain, as it was', kept(inRefrain, song), song, inRefrain],
    [
      'a refrain, with the last keys lost',
      kept(inRefrain, song),
      song.slice(0, inRefrain - 3) + song.slice(inRefrain),
      inRefrain - 3,
    ],
    [
      'a refrain, with text added before it',
      kept(inRefrain, song),
      song.replace('The keeper sang.', 'The keeper sang, and sang.'),
      inRefrain + ', and sang'.length,
    ],
  ])('%s', (_case, place, text, expected) => {
    expect(findWriterPlace(place, text)).toBe(expected);
  });

  it.each([
    ['both sides gone', kept(middle, story), 'Another text altogether.'],
    ['an empty chapter', kept(middle, story), ''],
  ])('is not found when %s', (_case, place, text) => {
    expect(findWriterPlace(place, text)).toBeNull();
  });
});

describe('how the first editor of a page opened again after an ending starts', () => {
  it.each([
    [
      'where the writer was, taking the keys, nothing lost',
      kept(),
      'C',
      { at: 30, takeFocus: true, keysLost: false },
    ],
    [
      'where the writer was, found again after keys were lost',
      kept(33, chapterText.slice(0, 30) + 'abc' + chapterText.slice(30)),
      'C',
      { at: 30, takeFocus: true, keysLost: true },
    ],
    [
      'at the end, nothing lost, when the writer stopped there',
      kept(chapterText.length),
      'C',
      { at: chapterText.length, takeFocus: true, keysLost: false },
    ],
    [
      'at the end, after the keys the ended page kept, which were lost',
      kept(chapterText.length + 3, chapterText + ' ab'),
      'C',
      { at: chapterText.length, takeFocus: true, keysLost: true },
    ],
    [
      // The stored text holds keys the kept place does not: the caret moved on after it was kept,
      // and keys typed after the last write were lost.
      'after the keys stored once the place was kept',
      kept(30),
      'C',
      { at: 32, takeFocus: true, keysLost: true },
      chapterText.slice(0, 30) + 'xy' + chapterText.slice(30),
    ],
    [
      'at the very start, where the writer had put the caret',
      kept(0),
      'C',
      { at: 0, takeFocus: true, keysLost: false },
    ],
    [
      'where the writer was, but leaving the keys to the field the writer typed in',
      kept(30, chapterText, { focused: false }),
      'C',
      { at: 30, takeFocus: false, keysLost: false },
    ],
    [
      'as a chapter freshly opened, leaving the keys alone, when the writer was in another chapter or note',
      kept(),
      'other',
      { at: undefined, takeFocus: false, keysLost: false },
    ],
    [
      'as a chapter freshly opened, leaving the keys alone, when the writer was in another book',
      kept(30, chapterText, { book: 'other' }),
      'C',
      { at: undefined, takeFocus: false, keysLost: false },
    ],
    [
      // The ended page's caret never moved: no key of it was lost.
      'at the end, taking the keys, when no place was kept',
      null,
      'C',
      { at: chapterText.length, takeFocus: true, keysLost: false },
    ],
    [
      'at the end, taking the keys, when the place is not in the text',
      kept(30, 'Something else entirely, written elsewhere.'),
      'C',
      { at: chapterText.length, takeFocus: true, keysLost: true },
    ],
  ])('%s', (_case, place, chapter, expected, stored = chapterText) => {
    const start = placeAfterEnding(place, 'B', chapter, stored);
    expect(start).toEqual(expected);
    // Whatever was kept, the caret never stands before the heading unless the writer put it there.
    if (start.at !== undefined && place?.pos !== 0) expect(start.at).toBeGreaterThan(stored.indexOf('\n'));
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
    ['more text before the caret than there was', JSON.stringify({ ...kept(), pos: 2 })],
    ['more text after the caret than there was', JSON.stringify({ ...kept(), length: 31 })],
    ['no word of where the keys went', JSON.stringify({ ...kept(), focused: undefined })],
    ['no text around the caret', JSON.stringify({ ...kept(), before: undefined })],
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
  it('a burst of moves writes at its first, and once more a moment later, where the caret then stands', () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    let caret = 10;
    const read = vi.fn(() => kept(caret));
    const keeper = keepWriterPlace(storage, read, 250);
    for (let key = 0; key < 20; key += 1) {
      caret += 1;
      keeper.moved();
      // The first key after the place was kept is in the place at once: a page that ends now
      // left a place that holds a key the stored text may not, so it is known that keys were lost.
      expect(readWriterPlace(storage)).toEqual(kept(11));
    }
    // The keys after the first only find the write armed.
    expect(read).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(250);
    expect(read).toHaveBeenCalledTimes(2);
    expect(readWriterPlace(storage)).toEqual(kept(30));

    // A later move writes again at once; one that leaves the place as it was writes nothing.
    caret = 12;
    keeper.moved();
    expect(readWriterPlace(storage)).toEqual(kept(12));
    vi.advanceTimersByTime(250);
    keeper.moved();
    vi.advanceTimersByTime(250);
    expect(storage.writes).toBe(3);
  });

  it('writes nothing without an editor, and a stopped keeper drops what it had not written', () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    const withoutEditor = keepWriterPlace(storage, () => null, 250);
    withoutEditor.moved();
    vi.advanceTimersByTime(250);
    expect(storage.writes).toBe(0);
    let caret = 10;
    const stopped = keepWriterPlace(storage, () => kept(caret), 250);
    stopped.moved();
    caret = 12;
    stopped.stop();
    vi.advanceTimersByTime(250);
    expect(readWriterPlace(storage)).toEqual(kept(10));
  });

  it('a move of the focus writes at once, in place of the write still to come', () => {
    vi.useFakeTimers();
    const storage = memoryStorage();
    let place = kept(12);
    const keeper = keepWriterPlace(storage, () => place, 250);
    keeper.moved();
    place = kept(12, chapterText, { focused: false });
    keeper.now();
    expect(readWriterPlace(storage)).toEqual(place);
    // The move's own write and the focus's; the write that was still to come is not made.
    expect(storage.writes).toBe(2);
    vi.advanceTimersByTime(250);
    expect(storage.writes).toBe(2);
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
    storage.setItem(WRITER_PLACE_KEY, JSON.stringify(kept(22)));
    holdPlaceAfterEnding(storage);
    // What this page keeps from now on does not change what the ended page left.
    storage.setItem(WRITER_PLACE_KEY, JSON.stringify(kept(5)));
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toEqual({ at: 22, takeFocus: true, keysLost: false });
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
  });

  it('a page opened again without a kept place puts the caret at the end', () => {
    holdPlaceAfterEnding(memoryStorage());
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toEqual({
      at: chapterText.length,
      takeFocus: true,
      keysLost: false,
    });
  });

  it('a page that was not opened again, or opened again on the library page, hands no place', () => {
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
    holdPlaceAfterEnding(memoryStorage());
    forgetPlaceAfterEnding();
    expect(takePlaceAfterEnding('B', 'C', chapterText)).toBeUndefined();
  });
});
