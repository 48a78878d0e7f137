import { describe, expect, it } from 'vitest';
import {
  defaultUiLanguage,
  isRtlUiLanguage,
  isTurkishFamily,
  isUiLanguage,
  langFromQuery,
  pickStringTable,
  uiLanguages,
} from './index';

describe('interface language list', () => {
  it('holds the nine codes in menu order', () => {
    expect(uiLanguages.map((lang) => lang.code)).toEqual([
      'ar',
      'ota',
      'tr',
      'ku',
      'en',
      'de',
      'fr',
      'ru',
      'ja',
    ]);
  });

  it.each([
    ['ar', true, true, false],
    ['ota', true, true, true],
    ['tr', true, false, true],
    ['ku', true, false, true],
    ['en', true, false, false],
    ['ja', true, false, false],
    ['zza', false, false, false],
    ['', false, false, false],
    ['TR', false, false, false],
  ])('%j: interface language %s, right to left %s, Turkish family %s', (code, known, rtl, turkish) => {
    expect(isUiLanguage(code)).toBe(known);
    expect(isRtlUiLanguage(code)).toBe(rtl);
    expect(isTurkishFamily(code)).toBe(turkish);
  });

  it.each([null, undefined, 3, {}, ['tr']])('refuses a value that is no string: %j', (value) => {
    expect(isUiLanguage(value)).toBe(false);
  });
});

describe('defaultUiLanguage', () => {
  it.each([
    ['tr-TR', 'tr'],
    ['en-GB', 'en'],
    ['de-CH', 'de'],
    ['ku', 'ku'],
    ['es-ES', 'en'],
    ['arz', 'ar'],
    ['ota', 'ota'],
    ['FR-ca', 'fr'],
    ['ja-JP', 'ja'],
    ['ru', 'ru'],
    ['', 'en'],
  ])('%j gives %s', (tag, code) => {
    expect(defaultUiLanguage(tag)).toBe(code);
  });
});

describe('langFromQuery', () => {
  it.each([
    ['?lang=fr', 'fr'],
    ['lang=ota&x=1', 'ota'],
    ['?x=1&lang=ku', 'ku'],
    ['?lang=es', null],
    ['?lang=', null],
    ['?language=tr', null],
    ['', null],
  ])('%j gives %s', (query, code) => {
    expect(langFromQuery(query)).toBe(code);
  });
});

describe('pickStringTable', () => {
  const twoLanguages = { tr: { ok: 'Tamam' }, en: { ok: 'OK' } };
  const allLanguages = Object.fromEntries(uiLanguages.map((lang) => [lang.code, { ok: lang.code }]));

  it.each([
    ['ku', twoLanguages, 'tr'],
    ['ota', twoLanguages, 'tr'],
    ['de', twoLanguages, 'en'],
    ['ar', twoLanguages, 'en'],
    ['tr', twoLanguages, 'tr'],
    ['xx', twoLanguages, 'en'],
    ['ar', allLanguages, 'ar'],
    ['ku', allLanguages, 'ku'],
    ['constructor', allLanguages, 'en'],
  ])('%s on %j gives %s', (code, table, expected) => {
    expect(pickStringTable(code, table)).toBe(expected);
  });
});
