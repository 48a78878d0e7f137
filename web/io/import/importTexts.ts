import { pickStringTable, type UiLanguageCode } from '../../i18n';

/** The import button's label and the one notice every failed import shows. */
export interface ImportTexts {
  button: string;
  failed: string;
}

export const importTexts: Record<UiLanguageCode, ImportTexts> = {
  tr: {
    button: 'İçe aktar',
    failed: 'Dosya alınamadı. Markdown, düz metin veya Word dosyası seç (en fazla 10 MB).',
  },
  en: {
    button: 'Import',
    failed: 'Could not import. Choose Markdown, plain text or Word (up to 10 MB).',
  },
  ar: {
    button: 'استيراد',
    failed: 'تعذّر الاستيراد. اختر ملف Markdown أو نصًا عاديًا أو Word (حتى 10 ميغابايت).',
  },
  ota: {
    button: 'ايچه آقتار',
    failed: 'دوسيه آلينامدى. Markdown، ساده متن ويا Word دوسيهسى سچ (اڭ چوق ۱۰ MB).',
  },
  ku: {
    button: 'Têxe',
    failed: 'Pel nehat wergirtin. Pelekî Markdown, nivîsa sade an Word hilbijêre (herî zêde 10 MB).',
  },
  de: {
    button: 'Importieren',
    failed: 'Import nicht möglich. Wähle eine Markdown-, Text- oder Word-Datei (bis 10 MB).',
  },
  fr: {
    button: 'Importer',
    failed: 'Import impossible. Choisis un fichier Markdown, texte brut ou Word (10 Mo maximum).',
  },
  ru: {
    button: 'Импорт',
    failed: 'Не удалось импортировать. Выберите файл Markdown, обычный текст или Word (до 10 МБ).',
  },
  ja: {
    button: '取り込む',
    failed: '取り込めませんでした。Markdown、テキスト、Word ファイル（10 MB まで）を選んでください。',
  },
};

export function importText(lang: string): ImportTexts {
  return importTexts[pickStringTable(lang, importTexts)];
}
