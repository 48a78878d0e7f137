import { pickStringTable, type UiLanguageCode } from '../i18n';

/**
 * What a book that the account no longer has says of itself, on its card and in the writing view's
 * title bar: both draw it on the first screen, so it stays apart from the sync notices' texts, which
 * are fetched only with a notice.
 */
export const bookRemovedTexts: Record<UiLanguageCode, string> = {
  tr: 'Bu kitap başka bir cihazda hesabınızdan kaldırıldı. Bu cihazda yerel bir kitap olarak kalıyor ve artık eşitlenmiyor.',
  en: 'This book was removed from your account on another device. It stays on this device as a local book and no longer syncs.',
  ar: 'أُزيل هذا الكتاب من حسابك على جهاز آخر. يبقى على هذا الجهاز كتابًا محليًا ولم يعد يُزامَن.',
  ota: 'بو كتاب باشقه بر جهازده حسابڭزدن قالدیریلدی. بو جهازده یرلی بر كتاب اولارق قالیور و آرتیق اشیتلنمیور.',
  ku: 'Ev pirtûk li amûreke din ji hesabê te hat rakirin. Ew li vê amûrê wek pirtûkeke herêmî dimîne û êdî nayê hevdemkirin.',
  de: 'Dieses Buch wurde auf einem anderen Gerät aus deinem Konto entfernt. Es bleibt auf diesem Gerät als lokales Buch und wird nicht mehr synchronisiert.',
  fr: 'Ce livre a été retiré de votre compte sur un autre appareil. Il reste sur cet appareil comme livre local et n’est plus synchronisé.',
  ru: 'Эта книга удалена из вашей учётной записи на другом устройстве. Она остаётся на этом устройстве как локальная и больше не синхронизируется.',
  ja: 'この本は別の端末でアカウントから削除されました。この端末にはローカルの本として残り、今後は同期されません。',
};

export function bookRemovedText(lang: string): string {
  return bookRemovedTexts[pickStringTable(lang, bookRemovedTexts)];
}
