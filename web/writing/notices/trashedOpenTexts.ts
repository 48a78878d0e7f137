import { pickStringTable, type UiLanguageCode } from '../../i18n';

/**
 * What the writing view says of the chapter it showed when another window moved it to the trash.
 * `chapterTrashed` names the chapter where it says `{chapter}`; the notice's buttons are the
 * catalogue's `untrash` and `close`.
 */
export interface TrashedOpenTexts {
  chapterTrashed: string;
}

export const trashedOpenTexts: Record<UiLanguageCode, TrashedOpenTexts> = {
  tr: {
    chapterTrashed:
      '“{chapter}” başka bir pencerede çöp kutusuna taşındı. İçine yazdıkların orada saklanıyor; yazmayı sürdürmek için geri getir.',
  },
  en: {
    chapterTrashed:
      '“{chapter}” was moved to the trash in another window. What you typed in it is kept there; restore it to go on writing in it.',
  },
  ar: {
    chapterTrashed:
      'نُقل «{chapter}» إلى سلة المهملات في نافذة أخرى. ما كتبته فيه محفوظ هناك؛ استعده لتتابع الكتابة فيه.',
  },
  ota: {
    chapterTrashed:
      '«{chapter}» باشقه بر پنجرهده چوپ قوطيسنه طاشيندى. ايچنه يازدقلرڭ اوراده صاقلانيور؛ يازمغه دوام ايتمك ايچون كرى كتير.',
  },
  ku: {
    chapterTrashed:
      '“{chapter}” di pencereyeke din de çû nav çopdanê. Tiştên ku te tê de nivîsandin li wir tên parastin; ji bo ku tê de binivîsî, wê vegerîne.',
  },
  de: {
    chapterTrashed:
      '„{chapter}“ wurde in einem anderen Fenster in den Papierkorb verschoben. Was du darin geschrieben hast, ist dort aufbewahrt; stelle es wieder her, um darin weiterzuschreiben.',
  },
  fr: {
    chapterTrashed:
      '« {chapter} » a été placé dans la corbeille depuis une autre fenêtre. Ce que vous y avez tapé y est conservé ; restaurez-le pour continuer à y écrire.',
  },
  ru: {
    chapterTrashed:
      'Глава «{chapter}» перемещена в корзину в другом окне. Набранный в ней текст сохранён там; восстановите главу, чтобы писать в ней дальше.',
  },
  ja: {
    chapterTrashed:
      '「{chapter}」は別のウィンドウでゴミ箱に移されました。この章に入力した文章はゴミ箱に残っています。続きを書くには元に戻してください。',
  },
};

export function trashedOpenText(lang: string): TrashedOpenTexts {
  return trashedOpenTexts[pickStringTable(lang, trashedOpenTexts)];
}
