import { describe, expect, it } from 'vitest';
import { uiLanguages } from '../i18n';
import { cardCountTexts, countWithNoun } from './cardCounts';
import { formatNumber } from '../frame/formatNumber';

describe('the book card counts agree with their numbers', () => {
  it.each([
    [1, 'chapters', 'en', '1 chapter'],
    [2, 'chapters', 'en', '2 chapters'],
    [0, 'words', 'en', '0 words'],
    [1, 'words', 'en', '1 word'],
    [1200, 'words', 'en', '1,200 words'],
    [1, 'chapters', 'ru', '1 глава'],
    [3, 'chapters', 'ru', '3 главы'],
    [5, 'chapters', 'ru', '5 глав'],
    [21, 'words', 'ru', '21 слово'],
    [1, 'words', 'de', '1 Wort'],
    [7, 'chapters', 'de', '7 Kapitel'],
    [0, 'chapters', 'fr', '0 chapitre'],
    [2, 'chapters', 'fr', '2 chapitres'],
    [2, 'chapters', 'ar', formatNumber(2, 'ar') + ' فصلان'],
    [1, 'chapters', 'tr', '1 bölüm'],
    [4, 'chapters', 'ota', '4 فصل'],
  ] as const)('%i %s in %s reads %s', (count, noun, lang, text) => {
    expect(countWithNoun(count, noun, lang)).toBe(text);
  });

  it('every interface language has both nouns with a fallback form', () => {
    for (const { code } of uiLanguages) {
      expect(cardCountTexts[code].words.other).not.toBe('');
      expect(cardCountTexts[code].chapters.other).not.toBe('');
    }
  });
});
