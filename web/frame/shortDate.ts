import { isTurkishFamily } from '../i18n';

/**
 * The locale the date formatter can actually speak for an interface language. The engine has no data
 * for Ottoman Turkish (and may lack Kurmanji); those fall back to Turkish, the rest to English, the
 * same family rule the string tables follow.
 */
export function dateLocale(lang: string): string {
  try {
    if (Intl.DateTimeFormat.supportedLocalesOf(lang).length > 0) return lang;
  } catch {
    // A malformed code falls through to the family fallback.
  }
  return isTurkishFamily(lang) ? 'tr' : 'en';
}

/** A time as day and short month name in the interface language, for the trash rows. */
export function shortDate(time: number, lang: string): string {
  return new Intl.DateTimeFormat(dateLocale(lang), { day: 'numeric', month: 'short' }).format(time);
}
