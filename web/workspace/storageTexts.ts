import { pickStringTable, type UiLanguageCode } from '../i18n';

/** The storage notice's own texts: a library that could not be read, and a merge with another window. */
export interface StorageTexts {
  loadFailed: string;
  conflictCopies: string;
  dismiss: string;
}

export const storageTexts: Record<UiLanguageCode, StorageTexts> = {
  tr: {
    loadFailed: 'Kitaplığın okunamadı. Yeniden deneniyor; bu arada üzerine hiçbir şey yazılmıyor.',
    conflictCopies:
      'Bu kitaplık başka bir pencerede de değiştirildi. İki metin de saklandı: öteki pencerenin metni bölümde, bu pencereninki yanında çakışma kopyası olarak duruyor.',
    dismiss: 'Tamam',
  },
  en: {
    loadFailed: 'Your library could not be read. Trying again; nothing is written over it meanwhile.',
    conflictCopies:
      'This library was also changed in another window. Both texts were kept: the other window’s text is in the chapter, this window’s stands beside it as a conflict copy.',
    dismiss: 'Got it',
  },
  ar: {
    loadFailed: 'تعذّرت قراءة مكتبتك. تجري المحاولة مجددًا، ولا يُكتب فوقها شيء في الأثناء.',
    conflictCopies:
      'تغيّرت هذه المكتبة في نافذة أخرى أيضًا. حُفظ النصّان: نصّ النافذة الأخرى في الفصل، ونصّ هذه النافذة بجانبه نسخةً متعارضة.',
    dismiss: 'حسنًا',
  },
  ota: {
    loadFailed: 'كتابلغڭ اوقونامادى. يڭيدن تجربه ايديليور؛ بو اثناده اوستنه هيچ بر شى يازيلميور.',
    conflictCopies:
      'بو كتابلق باشقه بر پنجرهده ده دڭيشديريلدى. ايكى متن ده صاقلاندى: اوتهكى پنجرهنڭ متنى فصلده، بو پنجرهنڭكى ياننده چاقيشمه نسخهسى اولارق طورييور.',
    dismiss: 'تمام',
  },
  ku: {
    loadFailed:
      'Pirtûkxaneya te nehat xwendin. Dîsa tê ceribandin; di vê navberê de tiştek li ser nayê nivîsandin.',
    conflictCopies:
      'Ev pirtûkxane di pencereyeke din de jî hate guhertin. Her du nivîs hatin parastin: nivîsa pencereya din di beşê de ye, ya vê pencereyê li kêleka wê wek kopiya nakokiyê ye.',
    dismiss: 'Baş e',
  },
  de: {
    loadFailed:
      'Deine Bibliothek konnte nicht gelesen werden. Es wird erneut versucht; bis dahin wird nichts über sie geschrieben.',
    conflictCopies:
      'Diese Bibliothek wurde auch in einem anderen Fenster geändert. Beide Texte sind erhalten: Der Text des anderen Fensters steht im Kapitel, der dieses Fensters daneben als Konfliktkopie.',
    dismiss: 'Verstanden',
  },
  fr: {
    loadFailed:
      'Votre bibliothèque n’a pas pu être lue. Nouvel essai en cours ; rien n’est écrit par-dessus en attendant.',
    conflictCopies:
      'Cette bibliothèque a aussi été modifiée dans une autre fenêtre. Les deux textes sont conservés : celui de l’autre fenêtre est dans le chapitre, celui de cette fenêtre à côté, en copie de conflit.',
    dismiss: 'Compris',
  },
  ru: {
    loadFailed: 'Не удалось прочитать библиотеку. Пробуем снова; пока ничего не записывается поверх неё.',
    conflictCopies:
      'Эта библиотека менялась и в другом окне. Оба текста сохранены: текст другого окна — в главе, текст этого окна — рядом, как копия конфликта.',
    dismiss: 'Понятно',
  },
  ja: {
    loadFailed: 'ライブラリを読み込めませんでした。再試行しています。その間、上書きはされません。',
    conflictCopies:
      'このライブラリは別のウィンドウでも変更されました。両方の本文を残しました。別のウィンドウの本文は章に、このウィンドウの本文はその隣に競合コピーとして置かれています。',
    dismiss: 'OK',
  },
};

export function storageText(lang: string): StorageTexts {
  return storageTexts[pickStringTable(lang, storageTexts)];
}
