import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * The storage notice's own texts: a library that could not be read, a merge with another window
 * and a page that stopped and was opened again (a database that another window holds up is said
 * in `waitingTexts`, which the loading screen shows too).
 */
export interface StorageTexts {
  loadFailed: string;
  /**
   * Said only when a conflict copy was made: which chapters (`{chapters}`, each title quoted as
   * `quoted` gives it), what the chapter now holds and where this window's text went.
   */
  conflictCopies: string;
  /** A chapter's title in the language's quotation marks. */
  quoted: string;
  reopened: string;
  dismiss: string;
}

export const storageTexts: Record<UiLanguageCode, StorageTexts> = {
  tr: {
    loadFailed: 'Kitaplığın okunamadı. Yeniden deneniyor; bu arada üzerine hiçbir şey yazılmıyor.',
    conflictCopies:
      'Bu pencere ile başka bir pencere {chapters} bölümünde aynı sözcükleri değiştirdi. Bölümde o sözcüklerin öteki penceredeki hâli ve iki pencerenin yazdığı her şey duruyor; bu pencerenin metninin tamamı yanında çakışma kopyası olarak saklandı.',
    quoted: '“{title}”',
    reopened: 'Sayfa durdu ve yeniden açıldı. Durmadan hemen önce yazdıkların eksik olabilir.',
    dismiss: 'Tamam',
  },
  en: {
    loadFailed: 'Your library could not be read. Trying again; nothing is written over it meanwhile.',
    conflictCopies:
      'This window and another changed the same words of {chapters}. The chapter holds the other window’s version of those words and everything else both windows wrote; this window’s whole text is kept beside it as a conflict copy.',
    quoted: '“{title}”',
    reopened:
      'The page stopped and was opened again. What you typed in the last moments before it stopped may be missing.',
    dismiss: 'Got it',
  },
  ar: {
    loadFailed: 'تعذّرت قراءة مكتبتك. تجري المحاولة مجددًا، ولا يُكتب فوقها شيء في الأثناء.',
    conflictCopies:
      'غيّرت هذه النافذة ونافذة أخرى الكلمات نفسها في {chapters}. يحتفظ الفصل بنسخة النافذة الأخرى من تلك الكلمات وبكل ما كتبته النافذتان غيرها، ونصّ هذه النافذة كاملًا محفوظ بجانبه نسخةً متعارضة.',
    quoted: '«{title}»',
    reopened: 'توقّفت الصفحة وأُعيد فتحها. قد يكون ما كتبته في اللحظات الأخيرة قبل توقّفها مفقودًا.',
    dismiss: 'حسنًا',
  },
  ota: {
    loadFailed: 'كتابلغڭ اوقونامادى. يڭيدن تجربه ايديليور؛ بو اثناده اوستنه هيچ بر شى يازيلميور.',
    conflictCopies:
      'بو پنجره ايله باشقه بر پنجره {chapters} فصلنده عينى كلمهلرى دڭيشديردى. فصلده او كلمهلرڭ اوتهكى پنجرهدهكى حالى و ايكى پنجرهنڭ يازديغى هر شى طورييور؛ بو پنجرهنڭ متننڭ تمامى ياننده چاقيشمه نسخهسى اولارق صاقلاندى.',
    quoted: '«{title}»',
    reopened: 'صحيفه طوردى و يڭيدن آچيلدى. طورمادن اول صوڭ آنلرده يازدقلرڭ اكسيك اولابيلير.',
    dismiss: 'تمام',
  },
  ku: {
    loadFailed:
      'Pirtûkxaneya te nehat xwendin. Dîsa tê ceribandin; di vê navberê de tiştek li ser nayê nivîsandin.',
    conflictCopies:
      'Ev pencere û pencereyeke din heman peyvên {chapters} guhertin. Di beşê de guhertoya pencereya din a wan peyvan û her tiştê din ku her du pencereyan nivîsîn heye; tevahiya nivîsa vê pencereyê li kêleka wê wek kopiya nakokiyê hate parastin.',
    quoted: '“{title}”',
    reopened:
      'Rûpel rawestiya û dîsa hate vekirin. Tiştên ku te di kêliyên dawî yên berî rawestanê de nivîsandine dibe ku kêm bin.',
    dismiss: 'Baş e',
  },
  de: {
    loadFailed:
      'Deine Bibliothek konnte nicht gelesen werden. Es wird erneut versucht; bis dahin wird nichts über sie geschrieben.',
    conflictCopies:
      'Dieses und ein anderes Fenster haben dieselben Wörter von {chapters} geändert. Das Kapitel enthält die Fassung des anderen Fensters für diese Wörter und alles andere, was beide Fenster geschrieben haben; der ganze Text dieses Fensters steht daneben als Konfliktkopie.',
    quoted: '„{title}“',
    reopened:
      'Die Seite ist stehen geblieben und wurde neu geöffnet. Was du in den letzten Augenblicken davor geschrieben hast, fehlt vielleicht.',
    dismiss: 'Verstanden',
  },
  fr: {
    loadFailed:
      'Votre bibliothèque n’a pas pu être lue. Nouvel essai en cours ; rien n’est écrit par-dessus en attendant.',
    conflictCopies:
      'Cette fenêtre et une autre ont modifié les mêmes mots de {chapters}. Le chapitre garde la version de l’autre fenêtre pour ces mots et tout le reste de ce que les deux fenêtres ont écrit ; le texte entier de cette fenêtre est conservé à côté, en copie de conflit.',
    quoted: '« {title} »',
    reopened:
      'La page s’est arrêtée et a été rouverte. Ce que vous avez tapé dans les derniers instants avant l’arrêt peut manquer.',
    dismiss: 'Compris',
  },
  ru: {
    loadFailed: 'Не удалось прочитать библиотеку. Пробуем снова; пока ничего не записывается поверх неё.',
    conflictCopies:
      'Это и другое окно изменили одни и те же слова в главе {chapters}. В главе остался вариант этих слов из другого окна и всё остальное, что написали оба окна; весь текст этого окна сохранён рядом как копия конфликта.',
    quoted: '«{title}»',
    reopened:
      'Страница остановилась и была открыта заново. Текст, набранный в последние мгновения перед остановкой, может отсутствовать.',
    dismiss: 'Понятно',
  },
  ja: {
    loadFailed: 'ライブラリを読み込めませんでした。再試行しています。その間、上書きはされません。',
    conflictCopies:
      'このウィンドウと別のウィンドウが{chapters}の同じ語を変更しました。章には、その語について別のウィンドウの版と、両方のウィンドウで書いたほかのすべてが入っています。このウィンドウの本文全体は、その隣に競合コピーとして保存しました。',
    quoted: '「{title}」',
    reopened:
      'ページが停止したため、開き直しました。停止する直前に入力した内容が失われている可能性があります。',
    dismiss: 'OK',
  },
};

export function storageText(lang: string): StorageTexts {
  return storageTexts[pickStringTable(lang, storageTexts)];
}
