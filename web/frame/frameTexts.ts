import { pickStringTable, type UiLanguageCode } from '../i18n';

/** Texts of the frame's own notices: a screen or the editor that failed. */
export interface FrameTexts {
  /** Shown above the chapter's plain text when the editor failed on it. */
  editorStopped: string;
  /** Shown in place of a screen that failed. */
  screenStopped: string;
  tryAgain: string;
}

export const frameTexts: Record<UiLanguageCode, FrameTexts> = {
  tr: {
    editorStopped:
      'Düzenleyici bu bölümü gösteremedi. Metni aşağıda düz metin olarak duruyor: burada yazmaya devam edebilirsin, her değişiklik kaydedilir.',
    screenStopped: 'Bu ekranda bir şeyler ters gitti. Kitapların güvende.',
    tryAgain: 'Tekrar dene',
  },
  en: {
    editorStopped:
      'The editor could not show this chapter. Its text is below as plain text: you can keep writing here, and every change is saved.',
    screenStopped: 'Something went wrong on this screen. Your books are safe.',
    tryAgain: 'Try again',
  },
  ar: {
    editorStopped:
      'تعذّر على المحرّر عرض هذا الفصل. نصّه أدناه نصًّا عاديًّا: يمكنك مواصلة الكتابة هنا، وكلّ تغيير يُحفَظ.',
    screenStopped: 'حدث خطأ في هذه الشاشة. كتبك في أمان.',
    tryAgain: 'أعد المحاولة',
  },
  ota: {
    editorStopped:
      'محرر بو فصلى كوستره‌مدى. متنى آشاغيده ساده متن اولارق طوريور: بوراده يازمغه دوام ايده‌بيلورسڭ، هر دگيشيكلك قيد ايديلير.',
    screenStopped: 'بو صفحه‌ده بر خطا اولدى. كتابلرڭ سالمدر.',
    tryAgain: 'تكرار دنه',
  },
  ku: {
    editorStopped:
      'Edîtor nikarî vê beşê nîşan bide. Nivîsa wê li jêr wekî nivîsa sade ye: tu dikarî li vir binivîsî, her guhertin tê tomarkirin.',
    screenStopped: 'Li vê ekranê tiştek xelet çû. Pirtûkên te ewle ne.',
    tryAgain: 'Dîsa biceribîne',
  },
  de: {
    editorStopped:
      'Der Editor konnte dieses Kapitel nicht anzeigen. Sein Text steht unten als reiner Text: Sie können hier weiterschreiben, jede Änderung wird gespeichert.',
    screenStopped: 'In dieser Ansicht ist ein Fehler aufgetreten. Ihre Bücher sind sicher.',
    tryAgain: 'Erneut versuchen',
  },
  fr: {
    editorStopped:
      'L’éditeur n’a pas pu afficher ce chapitre. Son texte figure ci-dessous en texte brut : vous pouvez continuer à écrire ici, chaque modification est enregistrée.',
    screenStopped: 'Un problème est survenu sur cet écran. Vos livres sont en sécurité.',
    tryAgain: 'Réessayer',
  },
  ru: {
    editorStopped:
      'Редактор не смог показать эту главу. Её текст ниже в виде простого текста: можно продолжать писать здесь, каждое изменение сохраняется.',
    screenStopped: 'На этом экране что-то пошло не так. Ваши книги в безопасности.',
    tryAgain: 'Повторить',
  },
  ja: {
    editorStopped:
      'エディターでこの章を表示できませんでした。本文は下にプレーンテキストで表示しています。ここで書き続けることができ、変更はすべて保存されます。',
    screenStopped: 'この画面で問題が発生しました。本は無事です。',
    tryAgain: '再試行',
  },
};

export function frameText(lang: string): FrameTexts {
  return frameTexts[pickStringTable(lang, frameTexts)];
}
