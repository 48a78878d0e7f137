import { pickStringTable, type UiLanguageCode } from '../i18n';

/** The account dialog's own texts beyond the message catalogue. */
export interface AccountDialogTexts {
  /** The name of the back arrow that leads from the create and recovery screens back home. */
  back: string;
}

export const accountDialogTexts: Record<UiLanguageCode, AccountDialogTexts> = {
  tr: { back: 'Geri' },
  en: { back: 'Back' },
  ar: { back: 'رجوع' },
  ota: { back: 'كرى' },
  ku: { back: 'Vegere' },
  de: { back: 'Zurück' },
  fr: { back: 'Retour' },
  ru: { back: 'Назад' },
  ja: { back: '戻る' },
};

export function accountDialogText(lang: string): AccountDialogTexts {
  return accountDialogTexts[pickStringTable(lang, accountDialogTexts)];
}
