import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * The storage notice's own texts: a library that could not be read and a page that stopped and was
 * opened again. A database that another window holds up is said in `waitingTexts`, which the
 * loading screen shows too; the notice of a merge's conflict copies has texts of its own, loaded
 * with it (`conflictCopyTexts`).
 */
export interface StorageTexts {
  loadFailed: string;
  reopened: string;
  dismiss: string;
}

export const storageTexts: Record<UiLanguageCode, StorageTexts> = {
  tr: {
    loadFailed: 'Kitaplığın okunamadı. Yeniden deneniyor; bu arada üzerine hiçbir şey yazılmıyor.',
    reopened: 'Sayfa durdu ve yeniden açıldı. Durmadan hemen önce yazdıkların eksik olabilir.',
    dismiss: 'Tamam',
  },
  en: {
    loadFailed: 'Your library could not be read. Trying again; nothing is written over it meanwhile.',
    reopened:
      'The page stopped and was opened again. What you typed in the last moments before it stopped may be missing.',
    dismiss: 'Got it',
  },
  ar: {
    loadFailed: 'تعذّرت قراءة مكتبتك. تجري المحاولة مجددًا، ولا يُكتب فوقها شيء في الأثناء.',
    reopened: 'توقّفت الصفحة وأُعيد فتحها. قد يكون ما كتبته في اللحظات الأخيرة قبل توقّفها مفقودًا.',
    dismiss: 'حسنًا',
  },
  ota: {
    loadFailed: 'كتابلغڭ اوقونامادى. يڭيدن تجربه ايديليور؛ بو اثناده اوستنه هيچ بر شى يازيلميور.',
    reopened: 'صحيفه طوردى و يڭيدن آچيلدى. طورمادن اول صوڭ آنلرده يازدقلرڭ اكسيك اولابيلير.',
    dismiss: 'تمام',
  },
  ku: {
    loadFailed:
      'Pirtûkxaneya te nehat xwendin. Dîsa tê ceribandin; di vê navberê de tiştek li ser nayê nivîsandin.',
    reopened:
      'Rûpel rawestiya û dîsa hate vekirin. Tiştên ku te di kêliyên dawî yên berî rawestanê de nivîsandine dibe ku kêm bin.',
    dismiss: 'Baş e',
  },
  de: {
    loadFailed:
      'Deine Bibliothek konnte nicht gelesen werden. Es wird erneut versucht; bis dahin wird nichts über sie geschrieben.',
    reopened:
      'Die Seite ist stehen geblieben und wurde neu geöffnet. Was du in den letzten Augenblicken davor geschrieben hast, fehlt vielleicht.',
    dismiss: 'Verstanden',
  },
  fr: {
    loadFailed:
      'Votre bibliothèque n’a pas pu être lue. Nouvel essai en cours ; rien n’est écrit par-dessus en attendant.',
    reopened:
      'La page s’est arrêtée et a été rouverte. Ce que vous avez tapé dans les derniers instants avant l’arrêt peut manquer.',
    dismiss: 'Compris',
  },
  ru: {
    loadFailed: 'Не удалось прочитать библиотеку. Пробуем снова; пока ничего не записывается поверх неё.',
    reopened:
      'Страница остановилась и была открыта заново. Текст, набранный в последние мгновения перед остановкой, может отсутствовать.',
    dismiss: 'Понятно',
  },
  ja: {
    loadFailed: 'ライブラリを読み込めませんでした。再試行しています。その間、上書きはされません。',
    reopened:
      'ページが停止したため、開き直しました。停止する直前に入力した内容が失われている可能性があります。',
    dismiss: 'OK',
  },
};

export function storageText(lang: string): StorageTexts {
  return storageTexts[pickStringTable(lang, storageTexts)];
}
