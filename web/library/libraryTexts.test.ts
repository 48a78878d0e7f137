import { describe, expect, it } from 'vitest';
import { uiLanguages } from '../i18n';
import { libraryText, libraryTexts } from './libraryTexts';
import { shortDate } from '../frame/shortDate';
import { themeOrder } from '../frame/themes';

describe('libraryTexts', () => {
  const keys = Object.keys(libraryTexts.en).sort();

  it.each(uiLanguages.map((ui) => ui.code))(
    '%s has every text, none empty, and all seven theme names',
    (code) => {
      const record = libraryTexts[code];
      expect(Object.keys(record).sort()).toEqual(keys);
      for (const [key, text] of Object.entries(record)) if (key !== 'themes') expect(text).not.toBe('');
      expect(Object.keys(record.themes).sort()).toEqual([...themeOrder].sort());
    },
  );

  it.each([
    ['ar', 'المظهر'],
    ['ku', 'Xuyang'],
    ['es', 'Appearance'],
    ['', 'Appearance'],
  ])('libraryText(%j) reads the %s record', (code, theme) => {
    expect(libraryText(code).theme).toBe(theme);
  });

  it('writes Arabic and Ottoman texts in Arabic script', () => {
    for (const code of ['ar', 'ota'] as const)
      expect(libraryTexts[code].continue).toMatch(/^[\u0600-\u06ff\s]+$/);
  });
});

describe('shortDate', () => {
  const march5 = Date.UTC(2026, 2, 5, 12);
  it.each([
    ['en', /^(5 Mar|Mar 5)$/],
    ['de', /^5\. März$/],
    ['tr', /^5 Mar$/],
  ])('%s gives day and short month', (lang, pattern) => {
    expect(shortDate(march5, lang)).toMatch(pattern);
  });

  it('never throws for a code the engine cannot format', () => {
    expect(shortDate(march5, 'ota')).toMatch(/5/);
    expect(shortDate(march5, 'not a tag')).toMatch(/5/);
  });
});
