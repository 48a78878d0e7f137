import { message, pickStringTable, type MessageKey, type UiLanguageCode } from '../i18n';
import type { SyncStatus } from '../store';

/** The texts of the desktop sign-in: the desktop's own dialog and the browser's approval dialog. */
export interface DesktopSignInTexts {
  title: string;
  ask: string;
  approve: string;
  cancel: string;
  done: string;
  signInFirst: string;
  browser: string;
  waiting: string;
}

export const desktopSignInTexts: Record<UiLanguageCode, DesktopSignInTexts> = {
  tr: {
    title: 'Masaüstü uygulaması',
    ask: 'Quillborne masaüstü uygulaması bu hesapla giriş yapmak istiyor. Bu isteği siz başlattıysanız onaylayın.',
    approve: 'Onayla',
    cancel: 'Vazgeç',
    done: 'Masaüstü uygulamasına döndünüz; bu sekmeyi kapatabilirsiniz.',
    signInFirst: 'Önce giriş yapın; ardından masaüstü uygulamasını onaylayacaksınız.',
    browser:
      'Giriş tarayıcıda açılır. Orada her zamanki gibi Passkey ya da Google ile giriş yapıp onaylayın.',
    waiting: 'Tarayıcıda onay bekleniyor…',
  },
  en: {
    title: 'Desktop app',
    ask: 'The Quillborne desktop app wants to sign in with this account. Approve only if you started this.',
    approve: 'Approve',
    cancel: 'Cancel',
    done: 'You are back in the desktop app; you can close this tab.',
    signInFirst: 'Sign in first; then you will approve the desktop app.',
    browser:
      'Sign-in opens in your browser. Sign in there with your passkey or Google as usual, then approve.',
    waiting: 'Waiting for approval in the browser…',
  },
  ar: {
    title: 'تطبيق سطح المكتب',
    ask: 'يريد تطبيق Quillborne لسطح المكتب تسجيل الدخول بهذا الحساب. وافق فقط إن كنت أنت من بدأ ذلك.',
    approve: 'موافقة',
    cancel: 'إلغاء',
    done: 'عدت إلى تطبيق سطح المكتب؛ يمكنك إغلاق هذه النافذة.',
    signInFirst: 'سجّل الدخول أولًا؛ ثم توافق على تطبيق سطح المكتب.',
    browser: 'يُفتح تسجيل الدخول في متصفحك. سجّل الدخول هناك بمفتاح المرور أو بحساب Google كالمعتاد، ثم وافق.',
    waiting: 'في انتظار الموافقة في المتصفح…',
  },
  ota: {
    title: 'ماصا اوستی اویغولامه‌سی',
    ask: 'Quillborne ماصا اوستی اویغولامه‌سی بو حسابله كیرمك ایستیور. بو ایستكی سز باشلاتدیسه‌ڭز اونایلایڭز.',
    approve: 'اونایلا',
    cancel: 'واز كچ',
    done: 'ماصا اوستی اویغولامه‌سنه دوندیڭز؛ بو صحیفه‌یی قاپایه‌بیلیرسڭز.',
    signInFirst: 'اول كیریڭز؛ صوڭرا ماصا اوستی اویغولامه‌سنی اونایلایه‌جقسڭز.',
    browser: 'كیریش طاراییجیده آچیلیر. اوراده هر زمانكی كبی Passkey یاخود Google ایله كیروب اونایلایڭز.',
    waiting: 'طاراییجیده اونای بكلنیور…',
  },
  ku: {
    title: 'Sepana sermaseyê',
    ask: 'Sepana sermaseyê ya Quillborne dixwaze bi vî hesabî têkeve. Tenê heke te ew dest pê kiribe, bipejirîne.',
    approve: 'Bipejirîne',
    cancel: 'Betal bike',
    done: 'Tu vegeriyayî sepana sermaseyê; tu dikarî vê tabê bigirî.',
    signInFirst: 'Pêşî têkeve; paşê tu yê sepana sermaseyê bipejirînî.',
    browser:
      'Têketin di gerokê te de vedibe. Li wir wek her carê bi mifteya derbasbûnê an Google têkeve, paşê bipejirîne.',
    waiting: 'Li benda pejirandinê di gerokê de…',
  },
  de: {
    title: 'Desktop-App',
    ask: 'Die Quillborne-Desktop-App möchte sich mit diesem Konto anmelden. Bestätige nur, wenn du das selbst gestartet hast.',
    approve: 'Bestätigen',
    cancel: 'Abbrechen',
    done: 'Du bist zurück in der Desktop-App; diesen Tab kannst du schließen.',
    signInFirst: 'Melde dich zuerst an; danach bestätigst du die Desktop-App.',
    browser:
      'Die Anmeldung öffnet sich in deinem Browser. Melde dich dort wie gewohnt mit Passkey oder Google an und bestätige.',
    waiting: 'Warte auf die Bestätigung im Browser…',
  },
  fr: {
    title: 'Application de bureau',
    ask: 'L’application de bureau Quillborne veut se connecter avec ce compte. N’approuvez que si vous en êtes à l’origine.',
    approve: 'Approuver',
    cancel: 'Annuler',
    done: 'Vous êtes de retour dans l’application de bureau ; vous pouvez fermer cet onglet.',
    signInFirst: 'Connectez-vous d’abord ; vous approuverez ensuite l’application de bureau.',
    browser:
      'La connexion s’ouvre dans votre navigateur. Connectez-vous-y comme d’habitude avec votre clé d’accès ou Google, puis approuvez.',
    waiting: 'En attente d’approbation dans le navigateur…',
  },
  ru: {
    title: 'Приложение для компьютера',
    ask: 'Приложение Quillborne для компьютера хочет войти с этой учётной записью. Подтвердите, только если это сделали вы.',
    approve: 'Подтвердить',
    cancel: 'Отмена',
    done: 'Вы вернулись в приложение для компьютера; эту вкладку можно закрыть.',
    signInFirst: 'Сначала войдите; затем вы подтвердите приложение для компьютера.',
    browser:
      'Вход откроется в браузере. Войдите там как обычно с ключом доступа или Google, затем подтвердите.',
    waiting: 'Ожидание подтверждения в браузере…',
  },
  ja: {
    title: 'デスクトップアプリ',
    ask: 'Quillborne デスクトップアプリがこのアカウントでサインインしようとしています。ご自身で始めた場合のみ承認してください。',
    approve: '承認',
    cancel: 'キャンセル',
    done: 'デスクトップアプリに戻りました。このタブは閉じてかまいません。',
    signInFirst: '先にサインインしてください。その後デスクトップアプリを承認します。',
    browser:
      'サインインはブラウザで開きます。いつもどおりパスキーまたは Google でサインインし、承認してください。',
    waiting: 'ブラウザでの承認を待っています…',
  },
};

export function desktopSignInText(lang: string): DesktopSignInTexts {
  return desktopSignInTexts[pickStringTable(lang, desktopSignInTexts)];
}

/** The message shown for each account sync status; an unknown status reads as idle. */
export const syncStatusKeys: Record<SyncStatus, MessageKey> = {
  off: 'syncOff',
  idle: 'syncIdle',
  syncing: 'syncing',
  error: 'syncError',
  offline: 'syncOffline',
};

export function syncStatusKey(status: string): MessageKey {
  return Object.prototype.hasOwnProperty.call(syncStatusKeys, status)
    ? syncStatusKeys[status as SyncStatus]
    : 'syncIdle';
}

/** The account button's tooltip: the word and the status, so the icon's meaning can be read. */
export function accountButtonTitle(lang: string, status: string): string {
  return message(lang, 'account') + ' · ' + message(lang, syncStatusKey(status));
}
