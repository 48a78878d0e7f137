import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * The grammatical number of a noun that stands for a list of names: one, two where the language has
 * a dual (Arabic), else more. Not the plural rules of counting: the notice names its chapters rather
 * than counting them, so Russian says "в главах" for twenty-one names as for two, where a numeral
 * would take "главе", and Arabic takes its plural for eleven names, not a numeral's singular.
 */
export type ListNumber = 'one' | 'two' | 'other';

/** The notice of the conflict copies that a merge with another window made. */
export interface ConflictCopyTexts {
  /**
   * Which chapters (`{chapters}`), what each now holds and where this window's text went, in the
   * grammatical number of the list: `two` only where the language has a dual.
   */
  copies: { one: string; two?: string; other: string };
  /** A chapter's title in the language's quotation marks. */
  quoted: string;
  /** What stands between two chapter names. */
  separator: string;
}

export const conflictCopyTexts: Record<UiLanguageCode, ConflictCopyTexts> = {
  tr: {
    copies: {
      one: 'Bu pencere ile başka bir pencere {chapters} bölümünde aynı sözcükleri değiştirdi. Bölümde o sözcüklerin öteki penceredeki hâli ve iki pencerenin yazdığı her şey duruyor; bu pencerenin metninin tamamı yanında çakışma kopyası olarak saklandı.',
      other:
        'Bu pencere ile başka bir pencere {chapters} bölümlerinde aynı sözcükleri değiştirdi. Her birinde o sözcüklerin öteki penceredeki hâli ve iki pencerenin yazdığı her şey duruyor; bu pencerenin her biri için metninin tamamı yanında çakışma kopyası olarak saklandı.',
    },
    quoted: '“{title}”',
    separator: ', ',
  },
  en: {
    copies: {
      one: 'This window and another changed the same words of {chapters}. The chapter holds the other window’s version of those words and everything else both windows wrote; this window’s whole text is kept beside it as a conflict copy.',
      other:
        'This window and another changed the same words of {chapters}. Each of these chapters holds the other window’s version of those words and everything else both windows wrote; this window’s whole text of each is kept beside it as a conflict copy.',
    },
    quoted: '“{title}”',
    separator: ', ',
  },
  ar: {
    copies: {
      one: 'غيّرت هذه النافذة ونافذة أخرى الكلمات نفسها في الفصل {chapters}. يحتفظ الفصل بنسخة النافذة الأخرى من تلك الكلمات وبكل ما كتبته النافذتان غيرها، ونصّ هذه النافذة كاملًا محفوظ بجانبه نسخةً متعارضة.',
      two: 'غيّرت هذه النافذة ونافذة أخرى الكلمات نفسها في الفصلين {chapters}. يحتفظ كلٌّ من الفصلين بنسخة النافذة الأخرى من تلك الكلمات وبكل ما كتبته النافذتان غيرها، ونصّ هذه النافذة كاملًا محفوظ بجانب كلٍّ منهما نسخةً متعارضة.',
      other:
        'غيّرت هذه النافذة ونافذة أخرى الكلمات نفسها في الفصول {chapters}. يحتفظ كلّ فصل منها بنسخة النافذة الأخرى من تلك الكلمات وبكل ما كتبته النافذتان غيرها، ونصّ هذه النافذة كاملًا محفوظ بجانب كلّ فصل نسخةً متعارضة.',
    },
    quoted: '«{title}»',
    separator: '، ',
  },
  ota: {
    copies: {
      one: 'بو پنجره ايله باشقه بر پنجره {chapters} فصلنده عينى كلمهلرى دڭيشديردى. فصلده او كلمهلرڭ اوتهكى پنجرهدهكى حالى و ايكى پنجرهنڭ يازديغى هر شى طورييور؛ بو پنجرهنڭ متننڭ تمامى ياننده چاقيشمه نسخهسى اولارق صاقلاندى.',
      other:
        'بو پنجره ايله باشقه بر پنجره {chapters} فصللرنده عينى كلمهلرى دڭيشديردى. هر برنده او كلمهلرڭ اوتهكى پنجرهدهكى حالى و ايكى پنجرهنڭ يازديغى هر شى طورييور؛ بو پنجرهنڭ هر بري ايچون متننڭ تمامى ياننده چاقيشمه نسخهسى اولارق صاقلاندى.',
    },
    quoted: '«{title}»',
    separator: '، ',
  },
  ku: {
    copies: {
      one: 'Ev pencere û pencereyeke din heman peyvên beşa {chapters} guhertin. Di beşê de guhertoya pencereya din a wan peyvan û her tiştê din ku her du pencereyan nivîsîn heye; tevahiya nivîsa vê pencereyê li kêleka wê wek kopiya nakokiyê hate parastin.',
      other:
        'Ev pencere û pencereyeke din heman peyvên beşên {chapters} guhertin. Di her beşê de guhertoya pencereya din a wan peyvan û her tiştê din ku her du pencereyan nivîsîn heye; tevahiya nivîsa vê pencereyê ya her beşê li kêleka wê wek kopiya nakokiyê hate parastin.',
    },
    quoted: '“{title}”',
    separator: ', ',
  },
  de: {
    copies: {
      one: 'Dieses und ein anderes Fenster haben dieselben Wörter im Kapitel {chapters} geändert. Das Kapitel enthält die Fassung des anderen Fensters für diese Wörter und alles andere, was beide Fenster geschrieben haben; der ganze Text dieses Fensters steht daneben als Konfliktkopie.',
      other:
        'Dieses und ein anderes Fenster haben dieselben Wörter in den Kapiteln {chapters} geändert. Jedes dieser Kapitel enthält die Fassung des anderen Fensters für diese Wörter und alles andere, was beide Fenster geschrieben haben; der ganze Text dieses Fensters steht jeweils daneben als Konfliktkopie.',
    },
    quoted: '„{title}“',
    separator: ', ',
  },
  fr: {
    copies: {
      one: 'Cette fenêtre et une autre ont modifié les mêmes mots du chapitre {chapters}. Le chapitre garde la version de l’autre fenêtre pour ces mots et tout le reste de ce que les deux fenêtres ont écrit ; le texte entier de cette fenêtre est conservé à côté, en copie de conflit.',
      other:
        'Cette fenêtre et une autre ont modifié les mêmes mots des chapitres {chapters}. Chacun de ces chapitres garde la version de l’autre fenêtre pour ces mots et tout le reste de ce que les deux fenêtres ont écrit ; le texte entier de cette fenêtre est conservé à côté de chacun, en copie de conflit.',
    },
    quoted: '« {title} »',
    separator: ', ',
  },
  ru: {
    copies: {
      one: 'Это и другое окно изменили одни и те же слова в главе {chapters}. В главе остался вариант этих слов из другого окна и всё остальное, что написали оба окна; весь текст этого окна сохранён рядом как копия конфликта.',
      other:
        'Это и другое окно изменили одни и те же слова в главах {chapters}. В каждой из этих глав остался вариант этих слов из другого окна и всё остальное, что написали оба окна; весь текст этого окна для каждой главы сохранён рядом с ней как копия конфликта.',
    },
    quoted: '«{title}»',
    separator: ', ',
  },
  ja: {
    // Japanese nouns have no number: one text serves any list.
    copies: {
      one: 'このウィンドウと別のウィンドウが{chapters}の同じ語を変更しました。章には、その語について別のウィンドウの版と、両方のウィンドウで書いたほかのすべてが入っています。このウィンドウの本文全体は、その隣に競合コピーとして保存しました。',
      other:
        'このウィンドウと別のウィンドウが{chapters}の同じ語を変更しました。章には、その語について別のウィンドウの版と、両方のウィンドウで書いたほかのすべてが入っています。このウィンドウの本文全体は、その隣に競合コピーとして保存しました。',
    },
    quoted: '「{title}」',
    separator: '、',
  },
};

/** The grammatical number a list of `count` names takes in a language whose forms are `forms`. */
export function listNumber(count: number, forms: ConflictCopyTexts['copies']): ListNumber {
  if (count === 1) return 'one';
  return count === 2 && forms.two !== undefined ? 'two' : 'other';
}

/**
 * The notice naming `count` chapters, in agreement with how many it names: its text with `{chapters}`
 * where the list goes, and how the list quotes and separates the names.
 */
export function conflictCopyText(
  lang: string,
  count: number,
): { text: string; quoted: string; separator: string } {
  const texts = conflictCopyTexts[pickStringTable(lang, conflictCopyTexts)];
  const text = texts.copies[listNumber(count, texts.copies)] ?? texts.copies.other;
  return { text, quoted: texts.quoted, separator: texts.separator };
}
