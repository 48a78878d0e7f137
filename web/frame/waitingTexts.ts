import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * What the loading screen and the storage notice say while another window holds the library's
 * database up. Apart from the storage notice's other texts, since the loading screen draws it before
 * any notice is due and the notice's texts are fetched only with the notice.
 */
export const waitingTexts: Record<UiLanguageCode, string> = {
  tr: 'Kitaplık bekleniyor: Quillborne’un başka bir penceresi veritabanını tutuyor. Bu sürerse öteki Quillborne pencerelerini ya da sekmelerini kapat.',
  en: 'Waiting for the library: another window of Quillborne is holding its database. If this lasts, close the other Quillborne windows or tabs.',
  ar: 'في انتظار المكتبة: نافذة أخرى من Quillborne تمسك قاعدة بياناتها. إن طال ذلك فأغلق نوافذ Quillborne أو ألسنتها الأخرى.',
  ota: 'كتابلق بكلنيور: Quillborne’ڭ باشقه بر پنجرهسى كتابلغى طوتيور. بو اوزارسه اوتهكى Quillborne پنجرهلرينى قاپات.',
  ku: 'Li benda pirtûkxaneyê: pencereyeke din a Quillborne danegeha wê digire. Ger ev dom bike, pencere an tabên din ên Quillborne bigire.',
  de: 'Warte auf die Bibliothek: Ein anderes Quillborne-Fenster hält ihre Datenbank. Wenn das anhält, schließe die anderen Quillborne-Fenster oder -Tabs.',
  fr: 'En attente de la bibliothèque : une autre fenêtre de Quillborne retient sa base de données. Si cela dure, fermez les autres fenêtres ou onglets de Quillborne.',
  ru: 'Ожидание библиотеки: другое окно Quillborne удерживает её базу данных. Если это затянется, закройте другие окна или вкладки Quillborne.',
  ja: 'ライブラリを待っています。Quillborne の別のウィンドウがデータベースを使用中です。続く場合は、ほかの Quillborne のウィンドウやタブを閉じてください。',
};

export function waitingText(lang: string): string {
  return waitingTexts[pickStringTable(lang, waitingTexts)];
}
