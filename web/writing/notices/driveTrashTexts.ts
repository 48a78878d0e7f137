import { pickStringTable, type UiLanguageCode } from '../../i18n';

/**
 * What the writing view says of a chapter that the Drive sync moved to the book's trash because its
 * file left Drive outside the program. `chapterTrashed` names the chapter where it says `{chapter}`;
 * the notice's buttons are the catalogue's `untrash` and `close`.
 */
export interface DriveTrashTexts {
  chapterTrashed: string;
}

export const driveTrashTexts: Record<UiLanguageCode, DriveTrashTexts> = {
  tr: {
    chapterTrashed:
      '“{chapter}” bu kitabın çöp kutusuna taşındı, çünkü Google Drive’daki dosyası Quillborne dışında silindi ya da değiştirildi. Metin orada saklanıyor; kitaba geri koymak için geri getirin.',
  },
  en: {
    chapterTrashed:
      '“{chapter}” was moved to this book’s trash because its file in Google Drive was deleted or replaced outside Quillborne. The text is kept there; restore it to put it back in the book.',
  },
  ar: {
    chapterTrashed:
      'نُقل «{chapter}» إلى سلة مهملات هذا الكتاب لأن ملفه في Google Drive حُذف أو استُبدل خارج Quillborne. النص محفوظ هناك؛ استعده لتعيده إلى الكتاب.',
  },
  ota: {
    chapterTrashed:
      '«{chapter}» بو كتابڭ چوپ قوطيسنه طاشيندى، چونكه Google Drive دهكى دوسيهسى Quillborne خارجنده سيلندى ويا دگيشديريلدى. متن اوراده صاقلانيور؛ كتابه كرى قويمق ايچون كرى كتيرڭ.',
  },
  ku: {
    chapterTrashed:
      '“{chapter}” çû nav çopdana vê pirtûkê, ji ber ku pelê wê li Google Drive li derveyî Quillborne hat jêbirin an guhertin. Nivîs li wir tê parastin; ji bo ku vegere nav pirtûkê, wê vegerîne.',
  },
  de: {
    chapterTrashed:
      '„{chapter}“ liegt jetzt im Papierkorb dieses Buchs, weil seine Datei in Google Drive außerhalb von Quillborne gelöscht oder ersetzt wurde. Der Text ist dort aufbewahrt; stelle ihn wieder her, um ihn zurück ins Buch zu holen.',
  },
  fr: {
    chapterTrashed:
      '« {chapter} » a été placé dans la corbeille de ce livre, car son fichier dans Google Drive a été supprimé ou remplacé en dehors de Quillborne. Le texte y est conservé ; restaurez-le pour le remettre dans le livre.',
  },
  ru: {
    chapterTrashed:
      'Глава «{chapter}» перемещена в корзину книги: её файл в Google Drive удалили или заменили вне Quillborne. Текст сохранён там; восстановите главу, чтобы вернуть её в книгу.',
  },
  ja: {
    chapterTrashed:
      '「{chapter}」はこの本のゴミ箱に移されました。Google Drive のファイルが Quillborne 以外で削除または置き換えられたためです。文章はゴミ箱に残っています。本に戻すには元に戻してください。',
  },
};

export function driveTrashText(lang: string): DriveTrashTexts {
  return driveTrashTexts[pickStringTable(lang, driveTrashTexts)];
}
