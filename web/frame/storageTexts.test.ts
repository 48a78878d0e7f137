import { describe, expect, it } from 'vitest';
import { uiLanguages } from '../i18n';
import { storageText, storageTexts } from './storageTexts';
import { waitingTexts } from './waitingTexts';

describe('storageTexts', () => {
  it.each(uiLanguages.map((ui) => ui.code))('%s has every text, none empty', (code) => {
    expect(Object.keys(storageTexts[code]).sort()).toEqual(Object.keys(storageTexts.en).sort());
    for (const text of Object.values(storageTexts[code])) expect(text.trim()).not.toBe('');
    expect(waitingTexts[code].trim()).not.toBe('');
  });

  it.each([
    ['ota', storageTexts.ota.dismiss],
    ['es', 'Got it'],
  ])('storageText(%j) falls back as a whole record', (code, dismiss) => {
    expect(storageText(code).dismiss).toBe(dismiss);
  });
});
