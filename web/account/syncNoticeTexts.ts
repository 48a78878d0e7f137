import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * What the account sync tells the writer beyond its status: a sign-out that did not reach the
 * service, a sign-out that could not remove the sign-in stored on this device, a chapter whose text
 * another device replaced, and a book of the guest library that the switch to the account's library
 * took off the screen, and the open book of an account's library that the sync took off the screen
 * because the account is no longer signed in here (what a book the account no longer has says of
 * itself is in `bookRemovedTexts`). `chapterReplaced` names the chapter where it says `{chapter}`,
 * `guestBookKept` and `accountBookLeft` the book where they say `{book}`.
 */
export interface SyncNoticeTexts {
  signOutUnreached: string;
  signOutTokenKept: string;
  chapterReplaced: string;
  openVersions: string;
  guestBookKept: string;
  accountBookLeft: string;
}

export const syncNoticeTexts: Record<UiLanguageCode, SyncNoticeTexts> = {
  tr: {
    signOutUnreached:
      'Hesap hizmetine ulaşılamadı; oturumunuz hâlâ açık. Çevrimiçi olduğunuzda yeniden deneyin.',
    signOutTokenKept:
      'Oturumunuz hâlâ açık: bu cihazda saklanan oturum bilgisi kaldırılamadı. Birazdan yeniden deneyin.',
    chapterReplaced:
      '“{chapter}” başka bir cihazda da değişti. Bölümde artık o cihazın metni var; sizinki bölümün sürümlerinde saklandı.',
    openVersions: 'Sürümleri aç',
    guestBookKept:
      '“{book}” hesabınızda değil, bu cihazın misafir kitaplığında duruyor; bu yüzden artık gösterilmiyor. Ona dönmek için oturumu kapatın.',
    accountBookLeft:
      '“{book}” hesabınızın kitaplığında. Burada artık o hesapta oturumunuz açık değil, bu yüzden kitap şu an gösterilmiyor; metni bu cihazda saklı. Ona dönmek için yeniden giriş yapın.',
  },
  en: {
    signOutUnreached:
      'Could not reach the account service, so you are still signed in. Try again when you are online.',
    signOutTokenKept:
      'You are still signed in: the sign-in stored on this device could not be removed. Try again in a moment.',
    chapterReplaced:
      '“{chapter}” was also changed on another device. The chapter now holds that text; yours was kept in the chapter’s versions.',
    openVersions: 'Open versions',
    guestBookKept:
      '“{book}” is in this device’s guest library, not in your account, so it is no longer shown. Sign out to get back to it.',
    accountBookLeft:
      '“{book}” is in your account’s library. You are no longer signed in to that account here, so the book is not shown now; its text is kept on this device. Sign in again to get back to it.',
  },
  ar: {
    signOutUnreached: 'تعذّر الوصول إلى خدمة الحساب، لذا ما زلت مسجّل الدخول. حاول مجددًا حين تكون متصلًا.',
    signOutTokenKept:
      'ما زلت مسجّل الدخول: تعذّر حذف بيانات تسجيل الدخول المحفوظة على هذا الجهاز. حاول مجددًا بعد قليل.',
    chapterReplaced:
      'تغيّر «{chapter}» على جهاز آخر أيضًا. صار في الفصل نصّ ذلك الجهاز، وحُفظ نصّك في سجل نسخ الفصل.',
    openVersions: 'افتح سجل النسخ',
    guestBookKept:
      '«{book}» في مكتبة الضيف على هذا الجهاز وليس في حسابك، لذا لم يعد معروضًا. سجّل الخروج لتعود إليه.',
    accountBookLeft:
      '«{book}» في مكتبة حسابك. لم تعد مسجّل الدخول إلى ذلك الحساب هنا، لذا لا يُعرض الكتاب الآن؛ ونصّه محفوظ على هذا الجهاز. سجّل الدخول مجددًا لتعود إليه.',
  },
  ota: {
    signOutUnreached: 'حساب خدمتنه اولاشیلامادی؛ اوطورومڭز حالا آچیق. چوریمیچی اولدیغڭزده یڭیدن دنه یڭز.',
    signOutTokenKept:
      'اوطورومڭز حالا آچیق: بو جهازده صاقلانان اوطوروم بیلگیسی قالدیریلامادی. بر آز صوڭره یڭیدن دنه یڭز.',
    chapterReplaced:
      '«{chapter}» باشقه بر جهازده ده دگیشدی. بولومده آرتیق او جهازڭ متنی وار؛ سزڭكی بولومڭ نسخهلرنده صاقلاندی.',
    openVersions: 'نسخهلری آچ',
    guestBookKept:
      '«{book}» حسابڭزده دگل، بو جهازڭ مسافر كتابخانه‌سنده طوریور؛ بو سببدن آرتیق گوسترلمیور. اوڭا دونمك ایچون اوطورومی قاپایڭ.',
    accountBookLeft:
      '«{book}» حسابڭزڭ كتابخانه‌سنده. بوراده آرتیق او حسابه كیرمش دگلسڭز، بو سببدن كتاب شمدی گوسترلمیور؛ متنی بو جهازده صاقلی. اوڭا دونمك ایچون یڭیدن كیریڭ.',
  },
  ku: {
    signOutUnreached:
      'Negihîşt karûbarê hesabê, ji ber vê tu hîn têketî yî. Dema ku tu serhêl bî dîsa biceribîne.',
    signOutTokenKept:
      'Tu hîn têketî yî: têketina li vê amûrê hatî tomarkirin nehat rakirin. Piştî demekê dîsa biceribîne.',
    chapterReplaced:
      '“{chapter}” li amûreke din jî hat guhertin. Niha nivîsa wê amûrê di beşê de ye; ya te di guhertoyên beşê de hat parastin.',
    openVersions: 'Guhertoyan veke',
    guestBookKept:
      '“{book}” ne di hesabê te de ye, di pirtûkxaneya mêvan a vê amûrê de ye; ji ber vê êdî nayê nîşandan. Ji bo ku vegerî wê, ji hesabê derkeve.',
    accountBookLeft:
      '“{book}” di pirtûkxaneya hesabê te de ye. Tu êdî li vir di wî hesabî de têketî nînî, ji ber vê pirtûk niha nayê nîşandan; nivîsa wê li vê amûrê parastî ye. Ji bo ku vegerî wê, dîsa têkeve.',
  },
  de: {
    signOutUnreached:
      'Der Kontodienst war nicht erreichbar, du bist also weiterhin angemeldet. Versuche es erneut, wenn du online bist.',
    signOutTokenKept:
      'Du bist weiterhin angemeldet: Die auf diesem Gerät gespeicherte Anmeldung ließ sich nicht entfernen. Versuche es gleich noch einmal.',
    chapterReplaced:
      '„{chapter}“ wurde auch auf einem anderen Gerät geändert. Im Kapitel steht jetzt dieser Text; deiner ist in den Versionen des Kapitels aufbewahrt.',
    openVersions: 'Versionen öffnen',
    guestBookKept:
      '„{book}“ liegt in der Gastbibliothek dieses Geräts, nicht in deinem Konto, und wird deshalb nicht mehr angezeigt. Melde dich ab, um wieder dorthin zu gelangen.',
    accountBookLeft:
      '„{book}“ liegt in der Bibliothek deines Kontos. Du bist hier nicht mehr bei diesem Konto angemeldet, deshalb wird das Buch gerade nicht angezeigt; sein Text bleibt auf diesem Gerät erhalten. Melde dich wieder an, um dorthin zurückzukehren.',
  },
  fr: {
    signOutUnreached:
      'Le service de compte est injoignable : vous êtes toujours connecté. Réessayez une fois en ligne.',
    signOutTokenKept:
      'Vous êtes toujours connecté : la connexion enregistrée sur cet appareil n’a pas pu être supprimée. Réessayez dans un instant.',
    chapterReplaced:
      '« {chapter} » a aussi été modifié sur un autre appareil. Le chapitre contient maintenant ce texte ; le vôtre est conservé dans les versions du chapitre.',
    openVersions: 'Ouvrir les versions',
    guestBookKept:
      '« {book} » se trouve dans la bibliothèque invité de cet appareil, pas dans votre compte : il n’est donc plus affiché. Déconnectez-vous pour le retrouver.',
    accountBookLeft:
      '« {book} » se trouve dans la bibliothèque de votre compte. Vous n’êtes plus connecté à ce compte ici : le livre n’est donc plus affiché, mais son texte est conservé sur cet appareil. Reconnectez-vous pour le retrouver.',
  },
  ru: {
    signOutUnreached:
      'Не удалось связаться со службой учётных записей, поэтому вы всё ещё в системе. Повторите попытку, когда будете в сети.',
    signOutTokenKept:
      'Вы всё ещё в системе: не удалось удалить данные входа, сохранённые на этом устройстве. Повторите попытку чуть позже.',
    chapterReplaced:
      '«{chapter}» также изменили на другом устройстве. Теперь в главе текст того устройства; ваш сохранён в версиях главы.',
    openVersions: 'Открыть версии',
    guestBookKept:
      '«{book}» находится в гостевой библиотеке этого устройства, а не в вашей учётной записи, поэтому больше не показывается. Выйдите из учётной записи, чтобы вернуться к нему.',
    accountBookLeft:
      '«{book}» находится в библиотеке вашей учётной записи. Здесь вы больше не вошли в эту учётную запись, поэтому книга сейчас не показывается; её текст сохранён на этом устройстве. Войдите снова, чтобы вернуться к ней.',
  },
  ja: {
    signOutUnreached:
      'アカウントサービスに接続できなかったため、サインインしたままです。オンラインのときにもう一度お試しください。',
    signOutTokenKept:
      'サインインしたままです。この端末に保存されたサインイン情報を削除できませんでした。少し待ってからもう一度お試しください。',
    chapterReplaced:
      '「{chapter}」はほかの端末でも変更されました。章にはその端末の文章が入り、あなたの文章は章のバージョンに保存されています。',
    openVersions: 'バージョンを開く',
    guestBookKept:
      '「{book}」はアカウントではなくこの端末のゲスト用ライブラリにあるため、表示されなくなりました。サインアウトすると戻れます。',
    accountBookLeft:
      '「{book}」はあなたのアカウントのライブラリにあります。ここではそのアカウントにサインインしていないため、今は表示されていません。文章はこの端末に保存されています。もう一度サインインすると戻れます。',
  },
};

export function syncNoticeText(lang: string): SyncNoticeTexts {
  return syncNoticeTexts[pickStringTable(lang, syncNoticeTexts)];
}
