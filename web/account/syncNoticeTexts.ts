import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * What the account sync tells the writer beyond its status: a sign-out that did not reach the
 * service, a book the account no longer has, and a chapter whose text another device replaced.
 * `chapterReplaced` names the chapter where it says `{chapter}`.
 */
export interface SyncNoticeTexts {
  signOutUnreached: string;
  bookRemoved: string;
  chapterReplaced: string;
  openVersions: string;
}

export const syncNoticeTexts: Record<UiLanguageCode, SyncNoticeTexts> = {
  tr: {
    signOutUnreached:
      'Hesap hizmetine ulaşılamadı; oturumunuz hâlâ açık. Çevrimiçi olduğunuzda yeniden deneyin.',
    bookRemoved:
      'Bu kitap başka bir cihazda hesabınızdan kaldırıldı. Bu cihazda yerel bir kitap olarak kalıyor ve artık eşitlenmiyor.',
    chapterReplaced:
      '“{chapter}” başka bir cihazda da değişti. Bölümde artık o cihazın metni var; sizinki bölümün sürümlerinde saklandı.',
    openVersions: 'Sürümleri aç',
  },
  en: {
    signOutUnreached:
      'Could not reach the account service, so you are still signed in. Try again when you are online.',
    bookRemoved:
      'This book was removed from your account on another device. It stays on this device as a local book and no longer syncs.',
    chapterReplaced:
      '“{chapter}” was also changed on another device. The chapter now holds that text; yours was kept in the chapter’s versions.',
    openVersions: 'Open versions',
  },
  ar: {
    signOutUnreached: 'تعذّر الوصول إلى خدمة الحساب، لذا ما زلت مسجّل الدخول. حاول مجددًا حين تكون متصلًا.',
    bookRemoved: 'أُزيل هذا الكتاب من حسابك على جهاز آخر. يبقى على هذا الجهاز كتابًا محليًا ولم يعد يُزامَن.',
    chapterReplaced:
      'تغيّر «{chapter}» على جهاز آخر أيضًا. صار في الفصل نصّ ذلك الجهاز، وحُفظ نصّك في سجل نسخ الفصل.',
    openVersions: 'افتح سجل النسخ',
  },
  ota: {
    signOutUnreached: 'حساب خدمتنه اولاشیلامادی؛ اوطورومڭز حالا آچیق. چوریمیچی اولدیغڭزده یڭیدن دنه یڭز.',
    bookRemoved:
      'بو كتاب باشقه بر جهازده حسابڭزدن قالدیریلدی. بو جهازده یرلی بر كتاب اولارق قالیور و آرتیق اشیتلنمیور.',
    chapterReplaced:
      '«{chapter}» باشقه بر جهازده ده دگیشدی. بولومده آرتیق او جهازڭ متنی وار؛ سزڭكی بولومڭ نسخهلرنده صاقلاندی.',
    openVersions: 'نسخهلری آچ',
  },
  ku: {
    signOutUnreached:
      'Negihîşt karûbarê hesabê, ji ber vê tu hîn têketî yî. Dema ku tu serhêl bî dîsa biceribîne.',
    bookRemoved:
      'Ev pirtûk li amûreke din ji hesabê te hat rakirin. Ew li vê amûrê wek pirtûkeke herêmî dimîne û êdî nayê hevdemkirin.',
    chapterReplaced:
      '“{chapter}” li amûreke din jî hat guhertin. Niha nivîsa wê amûrê di beşê de ye; ya te di guhertoyên beşê de hat parastin.',
    openVersions: 'Guhertoyan veke',
  },
  de: {
    signOutUnreached:
      'Der Kontodienst war nicht erreichbar, du bist also weiterhin angemeldet. Versuche es erneut, wenn du online bist.',
    bookRemoved:
      'Dieses Buch wurde auf einem anderen Gerät aus deinem Konto entfernt. Es bleibt auf diesem Gerät als lokales Buch und wird nicht mehr synchronisiert.',
    chapterReplaced:
      '„{chapter}“ wurde auch auf einem anderen Gerät geändert. Im Kapitel steht jetzt dieser Text; deiner ist in den Versionen des Kapitels aufbewahrt.',
    openVersions: 'Versionen öffnen',
  },
  fr: {
    signOutUnreached:
      'Le service de compte est injoignable : vous êtes toujours connecté. Réessayez une fois en ligne.',
    bookRemoved:
      'Ce livre a été retiré de votre compte sur un autre appareil. Il reste sur cet appareil comme livre local et n’est plus synchronisé.',
    chapterReplaced:
      '« {chapter} » a aussi été modifié sur un autre appareil. Le chapitre contient maintenant ce texte ; le vôtre est conservé dans les versions du chapitre.',
    openVersions: 'Ouvrir les versions',
  },
  ru: {
    signOutUnreached:
      'Не удалось связаться со службой учётных записей, поэтому вы всё ещё в системе. Повторите попытку, когда будете в сети.',
    bookRemoved:
      'Эта книга удалена из вашей учётной записи на другом устройстве. Она остаётся на этом устройстве как локальная и больше не синхронизируется.',
    chapterReplaced:
      '«{chapter}» также изменили на другом устройстве. Теперь в главе текст того устройства; ваш сохранён в версиях главы.',
    openVersions: 'Открыть версии',
  },
  ja: {
    signOutUnreached:
      'アカウントサービスに接続できなかったため、サインインしたままです。オンラインのときにもう一度お試しください。',
    bookRemoved:
      'この本は別の端末でアカウントから削除されました。この端末にはローカルの本として残り、今後は同期されません。',
    chapterReplaced:
      '「{chapter}」はほかの端末でも変更されました。章にはその端末の文章が入り、あなたの文章は章のバージョンに保存されています。',
    openVersions: 'バージョンを開く',
  },
};

export function syncNoticeText(lang: string): SyncNoticeTexts {
  return syncNoticeTexts[pickStringTable(lang, syncNoticeTexts)];
}
