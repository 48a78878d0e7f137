/** One writing language: its names, its direction and the speech locale dictation uses (none: no dictation). */
export interface BookLanguage {
  code: BookLanguageCode;
  native: string;
  tr: string;
  en: string;
  rtl: boolean;
  speech?: string;
}

export type BookLanguageCode = 'ar' | 'ota' | 'tr' | 'en' | 'de' | 'fr' | 'ru' | 'ja' | 'ku' | 'zza';

/** The ten writing languages in menu order. */
export const bookLanguages: readonly BookLanguage[] = [
  { code: 'ar', native: 'العربية', tr: 'Arapça', en: 'Arabic', rtl: true, speech: 'ar-SA' },
  { code: 'ota', native: 'لسان عثمانى', tr: 'Osmanlıca (Arap harfli)', en: 'Ottoman Turkish', rtl: true },
  { code: 'tr', native: 'Türkçe', tr: 'Türkçe', en: 'Turkish', rtl: false, speech: 'tr-TR' },
  { code: 'en', native: 'English', tr: 'İngilizce', en: 'English', rtl: false, speech: 'en-US' },
  { code: 'de', native: 'Deutsch', tr: 'Almanca', en: 'German', rtl: false, speech: 'de-DE' },
  { code: 'fr', native: 'Français', tr: 'Fransızca', en: 'French', rtl: false, speech: 'fr-FR' },
  { code: 'ru', native: 'Русский', tr: 'Rusça', en: 'Russian', rtl: false, speech: 'ru-RU' },
  { code: 'ja', native: '日本語', tr: 'Japonca', en: 'Japanese', rtl: false, speech: 'ja-JP' },
  {
    code: 'ku',
    native: 'Kurdî (Kurmancî)',
    tr: 'Kürtçe — Kurmancî (Latin)',
    en: 'Kurdish — Kurmanji (Latin)',
    rtl: false,
  },
  { code: 'zza', native: 'Zazakî (Kırmancki)', tr: 'Zazaca (Kırmancki / Dimilkî)', en: 'Zazaki', rtl: false },
];

const byCode = new Map<unknown, BookLanguage>(bookLanguages.map((lang) => [lang.code, lang]));
const turkish = byCode.get('tr') as BookLanguage;

export function isBookLanguage(value: unknown): value is BookLanguageCode {
  return typeof value === 'string' && byCode.has(value);
}

/** The record of a code; Turkish, the program's home language, for anything else. */
export function bookLanguage(code: unknown): BookLanguage {
  return byCode.get(code) ?? turkish;
}

export function isRtlBookLanguage(code: unknown): boolean {
  return bookLanguage(code).rtl;
}

/**
 * The tag for `lang` attributes. Ottoman and Kurmanji carry their script, since both languages are
 * written in more than one and spell checkers, fonts and readers choose by it.
 */
export function htmlLangTag(code: string): string {
  if (code === 'ota') return 'ota-Arab';
  if (code === 'ku') return 'ku-Latn';
  return code;
}

/** A book's writing language: its own when known, else the fallback when that is one, else Turkish. */
export function resolveBookLanguage(
  book: { lang?: unknown } | null | undefined,
  fallback: unknown,
): BookLanguageCode {
  if (isBookLanguage(book?.lang)) return book.lang;
  if (isBookLanguage(fallback)) return fallback;
  return 'tr';
}
