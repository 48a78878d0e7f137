import { describe, expect, it } from 'vitest';
import {
  bookLanguage,
  bookLanguages,
  htmlLangTag,
  isBookLanguage,
  isRtlBookLanguage,
  resolveBookLanguage,
} from './index';

describe('writing languages', () => {
  it('holds the ten codes in menu order, dictation only where a speech locale exists', () => {
    expect(bookLanguages.map((lang) => [lang.code, lang.speech ?? null])).toEqual([
      ['ar', 'ar-SA'],
      ['ota', null],
      ['tr', 'tr-TR'],
      ['en', 'en-US'],
      ['de', 'de-DE'],
      ['fr', 'fr-FR'],
      ['ru', 'ru-RU'],
      ['ja', 'ja-JP'],
      ['ku', null],
      ['zza', null],
    ]);
  });

  it.each([
    ['ar', true, true, 'ar'],
    ['ota', true, true, 'ota-Arab'],
    ['ku', true, false, 'ku-Latn'],
    ['zza', true, false, 'zza'],
    ['tr', true, false, 'tr'],
    ['es', false, false, 'es'],
  ])('%s: writing language %s, right to left %s, tag %s', (code, known, rtl, tag) => {
    expect(isBookLanguage(code)).toBe(known);
    expect(isRtlBookLanguage(code)).toBe(rtl);
    expect(htmlLangTag(code)).toBe(tag);
  });

  it.each([undefined, null, 'es', 42, 'constructor'])('bookLanguage of %j is the Turkish record', (code) => {
    expect(bookLanguage(code).code).toBe('tr');
    expect(isBookLanguage(code)).toBe(false);
  });
});

describe('resolveBookLanguage', () => {
  it.each([
    [{}, 'de', 'de'],
    [{}, 'ku', 'ku'],
    [{}, 'ja', 'ja'],
    [{}, 'es', 'tr'],
    [{}, undefined, 'tr'],
    [{ lang: 'zza' }, 'en', 'zza'],
    [{ lang: 'zza' }, 'es', 'zza'],
    [{ lang: 'ar' }, 'tr', 'ar'],
    [{ lang: 'klingon' }, 'fr', 'fr'],
    [{ lang: 7 }, 'xx', 'tr'],
    [null, 'ru', 'ru'],
  ])('book %j with fallback %j gives %s', (book, fallback, expected) => {
    expect(resolveBookLanguage(book, fallback)).toBe(expected);
  });
});
