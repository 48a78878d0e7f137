/** One interface language: its code, its name in itself (shown in the menus) and its direction. */
export interface UiLanguage {
  code: UiLanguageCode;
  native: string;
  rtl: boolean;
}

export type UiLanguageCode = 'ar' | 'ota' | 'tr' | 'ku' | 'en' | 'de' | 'fr' | 'ru' | 'ja';

/** The nine interface languages; this order is the menus' order and the prefix-match order. */
export const uiLanguages: readonly UiLanguage[] = [
  { code: 'ar', native: 'العربية', rtl: true },
  { code: 'ota', native: 'لسان عثمانى', rtl: true },
  { code: 'tr', native: 'Türkçe', rtl: false },
  { code: 'ku', native: 'Kurmancî', rtl: false },
  { code: 'en', native: 'English', rtl: false },
  { code: 'de', native: 'Deutsch', rtl: false },
  { code: 'fr', native: 'Français', rtl: false },
  { code: 'ru', native: 'Русский', rtl: false },
  { code: 'ja', native: '日本語', rtl: false },
];

const byCode = new Map<unknown, UiLanguage>(uiLanguages.map((lang) => [lang.code, lang]));

export function isUiLanguage(value: unknown): value is UiLanguageCode {
  return byCode.has(value);
}

/** False for a code that names no interface language, so an unknown setting still lays out left to right. */
export function isRtlUiLanguage(code: string): boolean {
  return byCode.get(code)?.rtl ?? false;
}

/** The languages that take the Turkish column of two-language data and Turkish texts where their own are missing. */
export function isTurkishFamily(code: string): boolean {
  return code === 'tr' || code === 'ota' || code === 'ku';
}

/** The `lang` parameter of a page address's query, when it names an interface language. */
export function langFromQuery(query: string): UiLanguageCode | null {
  const value = new URLSearchParams(query).get('lang');
  return isUiLanguage(value) ? value : null;
}

/**
 * The interface language for a system language tag: the first code, in menu order, that the
 * lower-cased tag starts with ("tr-TR" gives tr, "de-CH" gives de); English when none does.
 */
export function defaultUiLanguage(tag: string): UiLanguageCode {
  const lower = String(tag ?? '').toLowerCase();
  return uiLanguages.find((lang) => lower.startsWith(lang.code))?.code ?? 'en';
}

/**
 * The language whose record a per-screen string table supplies. Unlike `message`, the fallback
 * is for the whole record, so a screen never mixes two languages in one table.
 */
export function pickStringTable<K extends string>(code: string, table: Partial<Record<K, unknown>>): K {
  if (Object.prototype.hasOwnProperty.call(table, code) && table[code as K] !== undefined) return code as K;
  // Every table carries Turkish and English, so the fallback always names a record.
  return (isTurkishFamily(code) ? 'tr' : 'en') as K;
}
