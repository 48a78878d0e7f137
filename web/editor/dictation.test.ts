import { history, undo } from '@codemirror/commands';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { applySpokenPunctuation, canDictate, insertDictation, startDictation } from './dictation';
import { viewForTest } from './markdown/viewForTest';

describe('insertDictation', () => {
  it.each([
    [
      'Turkish at the start of an empty chapter',
      '|',
      'merhaba virgül dünya',
      'tr',
      'tr-TR',
      'Merhaba, dünya |',
    ],
    ['a new line after a sentence', 'Done. |', 'new line next', 'en', 'en-US', 'Done. \nnext |'],
    ['a new paragraph inside', 'x |', 'hello new paragraph world', 'en', 'en-US', 'x hello\n\nworld |'],
    ['a phrase must stand alone', 'a|', 'noktalama nokta', 'tr', 'tr-TR', 'a noktalama. |'],
    ['phrases in any case', '|', 'bir Nokta sonra NOKTA', 'tr', 'tr-TR', 'Bir. sonra. |'],
    [
      '"iki nokta" is a colon before "nokta" is a full stop',
      'a|',
      'bir iki nokta',
      'tr',
      'tr-TR',
      'a bir: |',
    ],
    ['Turkish capital dotted I', 'Son.\n|', 'istanbul', 'tr', 'tr-TR', 'Son.\nİstanbul |'],
    ['English capital I', 'End! |', 'istanbul', 'en', 'en-US', 'End! Istanbul |'],
    ['a digit is never capitalised', '|', '3 apples', 'en', 'en-US', '3 apples |'],
    ['a comma after a word takes no space before it', 'word|', 'comma', 'en', 'en-US', 'word, |'],
    [
      'German: no spoken punctuation',
      'Satz. |',
      'hallo komma welt',
      undefined,
      'de-DE',
      'Satz. Hallo komma welt |',
    ],
    ['a word after a word gets a space', 'one|', 'two', 'en', 'en-US', 'one two |'],
    ['replaces the selection', 'a [[old]] b', 'new', 'en', 'en-US', 'a new | b'],
    ['blank results change nothing', 'a|', '   ', 'en', 'en-US', 'a|'],
  ])('%s', (_, before, transcript, punctuation, locale, after) => {
    const t = viewForTest(before);
    insertDictation(t.view, transcript, punctuation, locale);
    expect(t.shown()).toBe(after);
  });

  it('is one change that a single undo takes back', () => {
    const t = viewForTest('Start. |', history());
    insertDictation(t.view, 'first comma second period', 'en', 'en-US');
    expect(t.shown()).toBe('Start. First, second. |');
    undo(t.view);
    expect(t.view.state.doc.toString()).toBe('Start. ');
  });
});

describe('applySpokenPunctuation', () => {
  it.each([
    [
      'soru işareti ve ünlem işareti',
      'tr',
      'ne dersin soru işareti harika ünlem işareti',
      'ne dersin? harika!',
    ],
    ['longer phrases first', 'tr', 'a noktalı virgül b üç nokta', 'a; b…'],
    ['followed by a mark', 'en', 'wait period. go', 'wait.. go'],
    ['no list for German', 'de', 'hallo punkt', 'hallo punkt'],
  ])('%s', (_, language, text, expected) => {
    expect(applySpokenPunctuation(text, language)).toBe(expected);
  });
});

/** A recogniser the tests drive by hand, installed as the engine's prefixed constructor. */
class FakeRecogniser {
  static last: FakeRecogniser | undefined;
  static failStart = false;
  continuous = false;
  interimResults = true;
  lang = '';
  starts = 0;
  stops = 0;
  onresult: ((event: unknown) => void) | null = null;
  onerror: ((event: { error: string }) => void) | null = null;
  onend: (() => void) | null = null;
  constructor() {
    FakeRecogniser.last = this;
  }
  start() {
    if (FakeRecogniser.failStart) throw new Error('busy');
    this.starts += 1;
  }
  stop() {
    this.stops += 1;
  }
  say(...finals: string[]) {
    const results = finals.map((text) => ({ isFinal: true, 0: { transcript: text } }));
    this.onresult?.({
      resultIndex: 0,
      results: [{ isFinal: false, 0: { transcript: 'ignored' } }, ...results],
    });
  }
}

describe('startDictation', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeRecogniser.failStart = false;
    (globalThis as Record<string, unknown>).webkitSpeechRecognition = FakeRecogniser;
  });
  afterEach(() => {
    vi.useRealTimers();
    delete (globalThis as Record<string, unknown>).webkitSpeechRecognition;
  });

  function run(locale = 'tr-TR') {
    const finals: string[] = [];
    const ends: unknown[] = [];
    const stop = startDictation(
      locale,
      (text) => finals.push(text),
      (reason) => ends.push(reason),
    );
    return { finals, ends, stop, recogniser: FakeRecogniser.last! };
  }

  it('listens continuously for final results in the locale, restarting 200 ms after each pause', () => {
    expect(canDictate()).toBe(true);
    const { finals, ends, recogniser } = run();
    expect([recogniser.continuous, recogniser.interimResults, recogniser.lang]).toEqual([
      true,
      false,
      'tr-TR',
    ]);
    recogniser.say('bir', 'iki');
    expect(finals).toEqual(['bir', 'iki']);
    recogniser.onerror?.({ error: 'no-speech' });
    recogniser.onend?.();
    vi.advanceTimersByTime(199);
    expect(recogniser.starts).toBe(1);
    vi.advanceTimersByTime(1);
    expect([recogniser.starts, ends]).toEqual([2, []]);
  });

  it.each([
    ['not-allowed', 'denied'],
    ['service-not-allowed', 'denied'],
    ['network', 'error'],
  ])('an error %s ends the run with %s, once', (error, reason) => {
    const { ends, recogniser, stop } = run();
    recogniser.onerror?.({ error });
    recogniser.onend?.();
    vi.advanceTimersByTime(1000);
    stop();
    expect([recogniser.starts, ends]).toEqual([1, [reason]]);
  });

  it('a stop between the end and the restart wins, and ends the run once without a reason', () => {
    const { ends, recogniser, stop } = run();
    recogniser.onend?.();
    stop();
    vi.advanceTimersByTime(1000);
    stop();
    expect([recogniser.starts, recogniser.stops, ends]).toEqual([1, 1, [undefined]]);
  });

  it('a restart that throws ends the run without a reason; a start that throws is an error', () => {
    const first = run();
    FakeRecogniser.failStart = true;
    first.recogniser.onend?.();
    vi.advanceTimersByTime(200);
    expect(first.ends).toEqual([undefined]);
    expect(run().ends).toEqual(['error']);
  });

  it('without speech recognition the run ends at once with an error', () => {
    delete (globalThis as Record<string, unknown>).webkitSpeechRecognition;
    expect(canDictate()).toBe(false);
    expect(run().ends).toEqual(['error']);
  });
});
