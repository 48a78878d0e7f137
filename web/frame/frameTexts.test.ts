import { describe, expect, it } from 'vitest';
import { uiLanguages } from '../i18n';
import { frameText, frameTexts } from './frameTexts';

describe('frameTexts', () => {
  const keys = Object.keys(frameTexts.en).sort();

  it.each(uiLanguages.map((ui) => ui.code))('%s has every text, none empty', (code) => {
    const record = frameTexts[code];
    expect(Object.keys(record).sort()).toEqual(keys);
    for (const text of Object.values(record)) expect(text.trim()).not.toBe('');
  });

  it.each([
    ['ota', 'ota'],
    ['ku', 'ku'],
    ['es', 'en'],
  ] as const)('frameText(%j) reads its own record or the fallback', (code, record) => {
    expect(frameText(code)).toBe(frameTexts[record]);
  });
});
