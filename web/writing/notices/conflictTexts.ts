import { pickStringTable, type UiLanguageCode } from '../../i18n';

/** The conflict banner's texts. */
export interface ConflictTexts {
  conflict: string;
  keepLocal: string;
  keepRemote: string;
}

export const conflictTexts: Record<UiLanguageCode, ConflictTexts> = {
  tr: {
    conflict: 'Kitap bilgileri veya sırası başka cihazda değişti. İki sürüm de korundu.',
    keepLocal: 'Benim değişikliğimi uygula',
    keepRemote: 'Diğer cihazın sürümünü kullan',
  },
  en: {
    conflict: 'Book details or order changed on another device. Both versions were kept.',
    keepLocal: 'Apply my change',
    keepRemote: 'Use the other device version',
  },
  ar: {
    conflict: 'تغيّرت معلومات الكتاب أو ترتيبه على جهاز آخر. حُفظت النسختان كلتاهما.',
    keepLocal: 'طبّق تغييري',
    keepRemote: 'استخدم نسخة الجهاز الآخر',
  },
  ota: {
    conflict: 'كتاب معلوماتى ويا صيراسى باشقه بر جهازده دگيشدى. ايكى نسخه ده صاقلاندى.',
    keepLocal: 'بنم دگيشيكلگمى اجرا ايت',
    keepRemote: 'ديگر جهازڭ نسخهسنى قوللان',
  },
  ku: {
    conflict: 'Agahiyên pirtûkê an rêza wê li amûreke din hat guhertin. Her du guherto hatin parastin.',
    keepLocal: 'Guhertina min bicih bîne',
    keepRemote: 'Guhertoya amûra din bikar bîne',
  },
  de: {
    conflict:
      'Buchdaten oder Reihenfolge wurden auf einem anderen Gerät geändert. Beide Fassungen wurden behalten.',
    keepLocal: 'Meine Änderung übernehmen',
    keepRemote: 'Fassung des anderen Geräts verwenden',
  },
  fr: {
    conflict:
      'Les informations ou l’ordre du livre ont changé sur un autre appareil. Les deux versions ont été conservées.',
    keepLocal: 'Appliquer ma modification',
    keepRemote: 'Utiliser la version de l’autre appareil',
  },
  ru: {
    conflict: 'Данные или порядок книги изменились на другом устройстве. Обе версии сохранены.',
    keepLocal: 'Применить моё изменение',
    keepRemote: 'Взять версию другого устройства',
  },
  ja: {
    conflict: '本の情報または順序がほかの端末で変更されました。両方の版を保存しています。',
    keepLocal: '自分の変更を適用',
    keepRemote: 'ほかの端末の版を使う',
  },
};

export function conflictText(lang: string): ConflictTexts {
  return conflictTexts[pickStringTable(lang, conflictTexts)];
}
