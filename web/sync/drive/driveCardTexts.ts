import { pickStringTable, type UiLanguageCode } from '../../i18n';

/**
 * What the Drive card says beyond the message catalogue: a disconnection that could not remove the
 * Google sign-in stored on this device, so the library is still connected.
 */
export interface DriveCardTexts {
  disconnectFailed: string;
}

export const driveCardTexts: Record<UiLanguageCode, DriveCardTexts> = {
  tr: {
    disconnectFailed:
      'Google Drive hâlâ bağlı: bu cihazda saklanan Google oturumu kaldırılamadı. Birazdan yeniden deneyin.',
  },
  en: {
    disconnectFailed:
      'Google Drive is still connected: the Google sign-in stored on this device could not be removed. Try again in a moment.',
  },
  ar: {
    disconnectFailed:
      'ما زال Google Drive متصلًا: تعذّر حذف تسجيل دخول Google المحفوظ على هذا الجهاز. حاول مجددًا بعد قليل.',
  },
  ota: {
    disconnectFailed:
      'Google Drive حالا باغلی: بو جهازده صاقلانان Google اوطورومی قالدیریلامادی. بر آز صوڭره یڭیدن دنه یڭز.',
  },
  ku: {
    disconnectFailed:
      'Google Drive hîn girêdayî ye: têketina Google ya li vê amûrê hatî tomarkirin nehat rakirin. Piştî demekê dîsa biceribîne.',
  },
  de: {
    disconnectFailed:
      'Google Drive ist weiterhin verbunden: Die auf diesem Gerät gespeicherte Google-Anmeldung ließ sich nicht entfernen. Versuche es gleich noch einmal.',
  },
  fr: {
    disconnectFailed:
      'Google Drive est toujours connecté : la connexion Google enregistrée sur cet appareil n’a pas pu être supprimée. Réessayez dans un instant.',
  },
  ru: {
    disconnectFailed:
      'Google Диск всё ещё подключён: не удалось удалить вход в Google, сохранённый на этом устройстве. Повторите попытку чуть позже.',
  },
  ja: {
    disconnectFailed:
      'Google ドライブは接続されたままです。この端末に保存された Google のサインイン情報を削除できませんでした。少し待ってからもう一度お試しください。',
  },
};

export function driveCardText(lang: string): DriveCardTexts {
  return driveCardTexts[pickStringTable(lang, driveCardTexts)];
}
