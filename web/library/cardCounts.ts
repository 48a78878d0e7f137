import { pickStringTable, type UiLanguageCode } from '../i18n';
import { itemWords, manuscriptItems, type Book } from '../store';
import { formatNumber } from '../frame';

/** One noun in each plural category a language distinguishes; `other` stands in for any missing one. */
type PluralForms = Partial<Record<Intl.LDMLPluralRule, string>> & { other: string };

export interface CardCountTexts {
  words: PluralForms;
  chapters: PluralForms;
}

/**
 * The book card's counts. A single catalogue word cannot agree with its number ("1 chapters"), so
 * the card takes the noun from the plural category the language's own rules give for the count.
 */
export const cardCountTexts: Record<UiLanguageCode, CardCountTexts> = {
  tr: { words: { other: 'kelime' }, chapters: { other: 'bölüm' } },
  en: { words: { one: 'word', other: 'words' }, chapters: { one: 'chapter', other: 'chapters' } },
  ar: {
    words: { zero: 'كلمة', one: 'كلمة', two: 'كلمتان', few: 'كلمات', many: 'كلمة', other: 'كلمة' },
    chapters: { zero: 'فصل', one: 'فصل', two: 'فصلان', few: 'فصول', many: 'فصلًا', other: 'فصل' },
  },
  ota: { words: { other: 'كلمه' }, chapters: { other: 'فصل' } },
  ku: { words: { other: 'peyv' }, chapters: { other: 'beş' } },
  de: { words: { one: 'Wort', other: 'Wörter' }, chapters: { other: 'Kapitel' } },
  fr: {
    words: { one: 'mot', many: 'de mots', other: 'mots' },
    chapters: { one: 'chapitre', many: 'de chapitres', other: 'chapitres' },
  },
  ru: {
    words: { one: 'слово', few: 'слова', many: 'слов', other: 'слова' },
    chapters: { one: 'глава', few: 'главы', many: 'глав', other: 'главы' },
  },
  ja: { words: { other: '語' }, chapters: { other: '章' } },
};

const rules = new Map<string, Intl.PluralRules | null>();

function pluralRule(lang: string, count: number): Intl.LDMLPluralRule {
  let rule = rules.get(lang);
  if (rule === undefined) {
    try {
      rule = new Intl.PluralRules(lang);
    } catch {
      rule = null;
    }
    rules.set(lang, rule);
  }
  return rule ? rule.select(count) : 'other';
}

/** A count with its noun in the right plural form, e.g. "1 chapter", "5 глав". */
export function countWithNoun(count: number, noun: keyof CardCountTexts, lang: string): string {
  const forms = cardCountTexts[pickStringTable(lang, cardCountTexts)][noun];
  return formatNumber(count, lang) + ' ' + (forms[pluralRule(lang, count)] ?? forms.other);
}

/**
 * The words of the manuscript: notes and the plan do not count. The frame sums them on every render,
 * so each chapter's count is remembered with the chapter and only the one typed in is counted again.
 */
export function bookWords(book: Book): number {
  return manuscriptItems(book).reduce((sum, item) => sum + itemWords(item), 0);
}

/** Chapters proper of the manuscript (chapters, scenes, conflict copies), for the card's count. */
export function chapterCount(book: Book): number {
  return manuscriptItems(book).filter((item) => item.kind === 'chapter').length;
}
