import { pickStringTable, type UiLanguageCode } from '../../i18n';

/** The import button's label and the notices of a failed import. */
export interface ImportTexts {
  button: string;
  /** Every failure but a text file in another encoding. */
  failed: string;
  /** A .md or .txt file that is not UTF-8 (a Windows code page, say): the writer can mend that. */
  notUtf8: string;
}

export const importTexts: Record<UiLanguageCode, ImportTexts> = {
  tr: {
    button: 'İçe aktar',
    failed: 'Dosya alınamadı. Markdown, düz metin veya Word dosyası seç (en fazla 10 MB).',
    notUtf8:
      'Dosya alınamadı. Metin dosyası UTF-8 olarak kaydedilmiş olmalı; dosyayı UTF-8 kodlamasıyla yeniden kaydedip tekrar seç.',
  },
  en: {
    button: 'Import',
    failed: 'Could not import. Choose Markdown, plain text or Word (up to 10 MB).',
    notUtf8:
      'Could not import. A text file must be saved as UTF-8; save it again with UTF-8 encoding and choose it once more.',
  },
  ar: {
    button: 'استيراد',
    failed: 'تعذّر الاستيراد. اختر ملف Markdown أو نصًا عاديًا أو Word (حتى 10 ميغابايت).',
    notUtf8:
      'تعذّر الاستيراد. يجب أن يكون الملف النصي محفوظًا بترميز UTF-8؛ احفظه مجددًا بترميز UTF-8 ثم اختره مرة أخرى.',
  },
  ota: {
    button: 'ايچه آقتار',
    failed: 'دوسيه آلينامدى. Markdown، ساده متن ويا Word دوسيهسى سچ (اڭ چوق ۱۰ MB).',
    notUtf8:
      'دوسيه آلينامدى. متن دوسيهسى UTF-8 اولارق قيد ايديلمش اولمالى؛ UTF-8 ايله يڭيدن قيد ايدوب تكرار سچ.',
  },
  ku: {
    button: 'Têxe',
    failed: 'Pel nehat wergirtin. Pelekî Markdown, nivîsa sade an Word hilbijêre (herî zêde 10 MB).',
    notUtf8:
      'Pel nehat wergirtin. Pelê nivîsê divê bi UTF-8 hatibe tomarkirin; wî bi UTF-8 dîsa tomar bike û dîsa hilbijêre.',
  },
  de: {
    button: 'Importieren',
    failed: 'Import nicht möglich. Wähle eine Markdown-, Text- oder Word-Datei (bis 10 MB).',
    notUtf8:
      'Import nicht möglich. Eine Textdatei muss als UTF-8 gespeichert sein; speichere sie mit UTF-8-Kodierung neu und wähle sie noch einmal.',
  },
  fr: {
    button: 'Importer',
    failed: 'Import impossible. Choisis un fichier Markdown, texte brut ou Word (10 Mo maximum).',
    notUtf8:
      'Import impossible. Un fichier texte doit être enregistré en UTF-8 ; enregistre-le à nouveau en UTF-8 puis choisis-le encore.',
  },
  ru: {
    button: 'Импорт',
    failed: 'Не удалось импортировать. Выберите файл Markdown, обычный текст или Word (до 10 МБ).',
    notUtf8:
      'Не удалось импортировать. Текстовый файл должен быть сохранён в кодировке UTF-8; сохраните его в UTF-8 и выберите снова.',
  },
  ja: {
    button: '取り込む',
    failed: '取り込めませんでした。Markdown、テキスト、Word ファイル（10 MB まで）を選んでください。',
    notUtf8:
      '取り込めませんでした。テキストファイルは UTF-8 で保存されている必要があります。UTF-8 で保存し直してから、もう一度選んでください。',
  },
};

export function importText(lang: string): ImportTexts {
  return importTexts[pickStringTable(lang, importTexts)];
}
