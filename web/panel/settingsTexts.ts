import { pickStringTable, type UiLanguageCode } from '../i18n';

/** Names of the settings tab's text-size buttons, which show only "A−" and "A+". */
export interface SettingsTexts {
  smaller: string;
  larger: string;
}

export const settingsTexts: Record<UiLanguageCode, SettingsTexts> = {
  tr: { smaller: 'Yazıyı küçült', larger: 'Yazıyı büyüt' },
  en: { smaller: 'Smaller text', larger: 'Larger text' },
  ar: { smaller: 'تصغير النص', larger: 'تكبير النص' },
  ota: { smaller: 'يازىيى كوچولت', larger: 'يازىيى بيوت' },
  ku: { smaller: 'Nivîsê biçûk bike', larger: 'Nivîsê mezin bike' },
  de: { smaller: 'Text verkleinern', larger: 'Text vergrößern' },
  fr: { smaller: 'Réduire le texte', larger: 'Agrandir le texte' },
  ru: { smaller: 'Уменьшить текст', larger: 'Увеличить текст' },
  ja: { smaller: '文字を小さく', larger: '文字を大きく' },
};

export function settingsText(lang: string): SettingsTexts {
  return settingsTexts[pickStringTable(lang, settingsTexts)];
}
