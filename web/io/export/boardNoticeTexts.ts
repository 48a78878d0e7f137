import { pickStringTable } from '../../i18n';

/** The editorial-board notice's texts: Turkish and English only, so the table falls back as a whole. */
export interface BoardNoticeTexts {
  title: string;
  intro: string;
  step1: string;
  step2: string;
  step3: string;
  link: string;
}

export const boardNoticeTexts: Record<'tr' | 'en', BoardNoticeTexts> = {
  tr: {
    title: 'Yayın kurulu',
    intro:
      'Yayın kurulu artık kendi yapay zekânda çalışan Quillborne eklentisi. Kitabın Quillborne sunucusuna gitmez.',
    step1: 'Kitabını Yayımla sekmesinden Word, EPUB ya da Markdown olarak dışa aktar.',
    step2: 'Quillborne eklentisini yapay zekâ uygulamana kur (ilk sürüm Claude için).',
    step3: 'Dosyayı ekle ve kurula okut; kanıtlı notlar ve pano kendi yapay zekânda oluşur.',
    link: 'Eklentiyi kur',
  },
  en: {
    title: 'Editorial board',
    intro:
      "The editorial board is now the Quillborne plugin that runs in your own AI. Your book never goes to Quillborne's server.",
    step1: 'Export your book from the Publish tab as Word, EPUB or Markdown.',
    step2: 'Install the Quillborne plugin in your AI application (the first release is for Claude).',
    step3: 'Attach the file and have the board read it; the notes and dashboard are made in your own AI.',
    link: 'Install the plugin',
  },
};

export function boardNoticeText(lang: string): BoardNoticeTexts {
  return boardNoticeTexts[pickStringTable(lang, boardNoticeTexts)];
}
