import { describe, expect, it } from 'vitest';
import { ar } from './catalogue/ar';
import { de } from './catalogue/de';
import { en } from './catalogue/en';
import { fr } from './catalogue/fr';
import { ja } from './catalogue/ja';
import { ku } from './catalogue/ku';
import { ota } from './catalogue/ota';
import { ru } from './catalogue/ru';
import { tr } from './catalogue/tr';
import { messageKeys, type MessageKey, type MessageMap } from './messageKeys';

const maps: Record<string, MessageMap> = { ar, ota, tr, ku, en, de, fr, ru, ja };

// Texts that are the same word in English and rightly stay so (a product name, a loan word).
const sameAsEnglish: Record<string, readonly MessageKey[]> = {
  ar: ['driveTitle'],
  ota: ['driveTitle'],
  tr: ['genreNovella', 'driveTitle'],
  ku: ['driveTitle'],
  de: ['code', 'link', 'syncOffline', 'driveTitle'],
  fr: ['notes', 'genre', 'history', 'code', 'min', 'driveTitle'],
  ru: [],
  ja: [],
};

const arabicLetter = /\p{Script=Arabic}/u;
const scriptOf: Record<string, RegExp> = {
  ar: arabicLetter,
  ota: arabicLetter,
  ru: /\p{Script=Cyrillic}/u,
  ja: /[\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Han}]/u,
};

describe('message catalogue', () => {
  it('has 155 distinct keys', () => {
    expect(messageKeys).toHaveLength(155);
    expect(new Set(messageKeys).size).toBe(155);
  });

  it.each(Object.keys(maps))('%s has exactly the catalogue keys, in catalogue order', (code) => {
    expect(Object.keys(maps[code])).toEqual([...messageKeys]);
  });

  it.each(Object.keys(maps))('%s has a finished text for every key', (code) => {
    for (const key of messageKeys) {
      const text = maps[code][key];
      expect(text, key).toMatch(/\S/);
      expect(text, key).toBe(text.trim());
      expect(text, key).toBe(text.normalize('NFC'));
      expect(text, key).not.toMatch(/\.\.\.|TODO|TBD|\{\w*\}/);
    }
  });

  it.each(Object.keys(maps).filter((code) => code !== 'en'))('%s leaves no English text behind', (code) => {
    const leftovers = messageKeys.filter((key) => maps[code][key] === en[key]);
    expect(leftovers).toEqual(sameAsEnglish[code]);
  });

  it.each(Object.keys(scriptOf))('%s writes every text in its own script', (code) => {
    const foreign = messageKeys.filter(
      (key) => key !== 'driveTitle' && !scriptOf[code].test(maps[code][key]),
    );
    expect(foreign).toEqual([]);
  });

  it('writes Kurdish in Latin script', () => {
    expect(messageKeys.filter((key) => arabicLetter.test(ku[key]))).toEqual([]);
  });

  // These texts are written into the books themselves, so they must not drift.
  it.each([
    [
      'untitledBook',
      [
        'كتاب بلا عنوان',
        'عنوانسز كتاب',
        'Adsız kitap',
        'Pirtûka bênav',
        'Untitled book',
        'Unbenanntes Buch',
        'Livre sans titre',
        'Книга без названия',
        '無題の本',
      ],
    ],
    [
      'newChapter',
      [
        'فصل جديد',
        'يكى فصل',
        'Yeni bölüm',
        'Beşa nû',
        'New chapter',
        'Neues Kapitel',
        'Nouveau chapitre',
        'Новая глава',
        '新しい章',
      ],
    ],
    [
      'newPart',
      [
        'قسم جديد',
        'يكى قسم',
        'Yeni kısım',
        'Para nû',
        'New part',
        'Neuer Teil',
        'Nouvelle partie',
        'Новая часть',
        '新しい部',
      ],
    ],
    [
      'newNote',
      [
        'ملاحظة جديدة',
        'يكى نوت',
        'Yeni not',
        'Nota nû',
        'New note',
        'Neue Notiz',
        'Nouvelle note',
        'Новая заметка',
        '新しいメモ',
      ],
    ],
    [
      'plan',
      [
        'الملخص والخطة',
        'خلاصه و پلان',
        'Özet ve plan',
        'Kurte û plan',
        'Summary and plan',
        'Zusammenfassung und Plan',
        'Résumé et plan',
        'Краткое содержание и план',
        'あらすじと構成',
      ],
    ],
    [
      'planSummary',
      [
        'الملخص',
        'خلاصه',
        'Özet',
        'Kurte',
        'Summary',
        'Zusammenfassung',
        'Résumé',
        'Краткое содержание',
        'あらすじ',
      ],
    ],
    [
      'planOutline',
      [
        'خطة الفصول',
        'فصل پلانى',
        'Bölüm planı',
        'Plana beşan',
        'Chapter plan',
        'Kapitelplan',
        'Plan des chapitres',
        'План глав',
        '章の構成',
      ],
    ],
    // The panel's side follows the writing direction, so no language may call it the right one.
    [
      'panelToggle',
      [
        'اللوحة الجانبية',
        'يان پانو',
        'Yan panel',
        'Panela kêlekê',
        'Side panel',
        'Seitenbereich',
        'Panneau latéral',
        'Боковая панель',
        'サイドパネル',
      ],
    ],
  ] as const)('%s keeps its text in all nine languages', (key, texts) => {
    expect(['ar', 'ota', 'tr', 'ku', 'en', 'de', 'fr', 'ru', 'ja'].map((code) => maps[code][key])).toEqual(
      texts,
    );
  });

  // The reference wording given for Turkish and English.
  it.each([
    [
      'planGuide',
      'Kitabın bir paragraflık özeti ve bölüm bölüm ne olacağı. Bu sayfa kelime sayısına girmez; istersen notlarla birlikte dışa aktarılır.',
      'A one-paragraph summary of the book and what happens chapter by chapter. This page is not counted; export it with the notes if you like.',
    ],
    ['untitled', 'Başlıksız bölüm', 'Untitled chapter'],
    ['untitledScene', 'Başlıksız sahne', 'Untitled scene'],
    ['saved', 'Kaydedildi', 'Saved'],
    ['saving', 'Kaydediliyor…', 'Saving…'],
    ['saveFailed', 'Kayıt başarısız — metnini dışarı aktar', 'Save failed — export your text'],
    ['words', 'kelime', 'words'],
    ['chapters', 'bölüm', 'chapters'],
    ['min', 'dk', 'min'],
    ['exportBook', 'Yalnız kitap', 'Book only'],
    ['exportWithNotes', 'Kitap ve notlar', 'Book with notes'],
    ['exportNotesOnly', 'Yalnız notlar', 'Notes only'],
    ['syncOff', 'Eşitleme kapalı', 'Sync off'],
    ['syncIdle', 'Eşitlendi', 'Synced'],
    ['syncing', 'Eşitleniyor…', 'Syncing…'],
    ['syncError', 'Eşitlenemedi', 'Sync failed'],
    ['syncOffline', 'Çevrimdışı', 'Offline'],
    ['driveNeedsAuth', 'Oturum süresi doldu', 'Session expired'],
    ['conflictCopy', 'çakışan kopya', 'conflict copy'],
    [
      'conflictHint',
      'Bu bölüm iki cihazda farklı değişti; iki sürüm de saklandı.',
      'This chapter changed on two devices; both versions were kept.',
    ],
    [
      'noVersions',
      'Henüz sürüm yok. Yazdıkça otomatik alınır.',
      'No versions yet. They are taken automatically as you write.',
    ],
    [
      'emptyAsk',
      'Çöptekilerin hepsi kalıcı silinsin mi? Geri alınamaz.',
      'Delete everything in the trash forever? This cannot be undone.',
    ],
    [
      'googleElsewhere',
      'Bu Google hesabı başka bir Quillborne hesabına bağlı.',
      'This Google account belongs to another Quillborne account.',
    ],
    [
      'genreHint',
      'Roman, novella ve hikâyede kısım › bölüm › sahne düzeyleri var. Diğer türlerin yapısı sonra eklenecek.',
      'Novels, novellas and short stories have part › chapter › scene levels. Other types get their own structure later.',
    ],
  ] as const)('%s reads %j in Turkish and %j in English', (key, turkish, english) => {
    expect([tr[key], en[key]]).toEqual([turkish, english]);
  });
});
