import { isTurkishFamily } from '../i18n';

/** A text in the two columns of the template data: Turkish first, English second. */
export type TextPair = readonly [tr: string, en: string];

/**
 * A book's genre. It lives with the templates because each template names one, and the store, which
 * builds books from templates, sits above them.
 */
export type GenreId = 'roman' | 'novella' | 'hikaye' | 'diger';

export type TemplateGroupId = 'kurgu' | 'siir' | 'dusunce' | 'akademik' | 'diger';

export interface TemplateGroup {
  readonly id: TemplateGroupId;
  readonly name: TextPair;
}

export type TemplateEntryKind = 'part' | 'chapter' | 'scene';

export interface TemplateEntry {
  readonly k: TemplateEntryKind;
  /** Both columns are empty for a scene. */
  readonly t: TextPair;
}

export interface Template {
  readonly id: string;
  readonly group: TemplateGroupId;
  /** The genre a book made from the template gets. */
  readonly genre: GenreId;
  readonly name: TextPair;
  /** One line on the structure, shown under the name in the picker. */
  readonly desc: TextPair;
  readonly items: readonly TemplateEntry[];
}

export const tplPart = (tr: string, en: string): TemplateEntry => ({ k: 'part', t: [tr, en] });
export const tplChapter = (tr: string, en: string): TemplateEntry => ({ k: 'chapter', t: [tr, en] });
export const tplScene = (): TemplateEntry => ({ k: 'scene', t: ['', ''] });

/**
 * The column of the two-language data that an interface language reads: the Turkish family
 * (tr, ota, ku) takes the Turkish texts, every other language the English ones.
 */
export function templateColumn(uiLang: string): 0 | 1 {
  return isTurkishFamily(uiLang) ? 0 : 1;
}

export const templateGroups: readonly TemplateGroup[] = [
  { id: 'kurgu', name: ['Kurgu', 'Fiction'] },
  { id: 'siir', name: ['Şiir', 'Poetry'] },
  { id: 'dusunce', name: ['Deneme ve kurgu dışı', 'Essay and non-fiction'] },
  { id: 'akademik', name: ['Akademik', 'Academic'] },
  { id: 'diger', name: ['Diğer', 'Other'] },
];

/** A chapter followed by the given number of scenes. */
function withScenes(tr: string, en: string, scenes: number): TemplateEntry[] {
  return [tplChapter(tr, en), ...Array.from({ length: scenes }, tplScene)];
}

/** Chapters numbered through the whole template: "Sahne 1" / "Scene 1" and on. */
function numbered(tr: string, en: string, from: number, count: number): TemplateEntry[] {
  return Array.from({ length: count }, (_, i) => tplChapter(`${tr} ${from + i}`, `${en} ${from + i}`));
}

const textbookUnit = (tr: string, en: string): TemplateEntry[] => [
  tplPart(tr, en),
  tplChapter('Kazanımlar', 'Learning outcomes'),
  tplChapter('Konu anlatımı', 'The topic'),
  tplChapter('Örnekler ve etkinlikler', 'Examples and activities'),
  tplChapter('Değerlendirme', 'Assessment'),
];

const poemSection = (numeral: string): TemplateEntry[] => [
  tplPart(numeral, numeral),
  tplChapter('Şiir', 'Poem'),
  tplChapter('Şiir', 'Poem'),
  tplChapter('Şiir', 'Poem'),
];

export const templates: readonly Template[] = [
  {
    id: 'bos',
    group: 'diger',
    genre: 'roman',
    name: ['Boş kitap', 'Blank book'],
    desc: [
      'Tek bir bölümle boş bir sayfa; yapıyı sen kurarsın.',
      'A blank page with one chapter; you build the structure.',
    ],
    items: [tplChapter('Birinci bölüm', 'Chapter one')],
  },
  {
    id: 'roman-yedi-merhale',
    group: 'kurgu',
    genre: 'roman',
    name: [
      'Yolcunun Yedi Merhalesi (Kahramanın Yolculuğu Şablonu)',
      "The Wayfarer's Seven Stages (Hero's Journey template)",
    ],
    desc: [
      'Yedi merhale için yedi bölüm, çağrıdan dönüşe; yolcu, dert ve dünya için altı not.',
      'Seven chapters for the seven stages, from the call to the return; six notes for the wayfarer, the need and the world.',
    ],
    items: [
      tplChapter('Çağrı', 'Call'),
      tplChapter('Kılavuz', 'Guide'),
      tplChapter('Eşik', 'Threshold'),
      tplChapter('Sınav', 'Trial'),
      tplChapter('Uyanış', 'Awakening'),
      tplChapter('Ödül', 'Reward'),
      tplChapter('Dönüş', 'Return'),
    ],
  },
  {
    id: 'roman-uc-perde',
    group: 'kurgu',
    genre: 'roman',
    name: ['Roman — üç perde', 'Novel — three acts'],
    desc: [
      'Üç perde, yedi bölüm ve on sahne: kurulum, çatışma ve çözüm.',
      'Three acts, seven chapters and ten scenes: setup, confrontation and resolution.',
    ],
    items: [
      tplPart('I. Kurulum', 'I. Setup'),
      ...withScenes('Olağan dünya', 'The ordinary world', 2),
      ...withScenes('Tetikleyici olay', 'Inciting incident', 1),
      tplPart('II. Çatışma', 'II. Confrontation'),
      ...withScenes('Artan engeller', 'Rising obstacles', 2),
      ...withScenes('Orta nokta', 'Midpoint', 1),
      ...withScenes('Kriz', 'Crisis', 1),
      tplPart('III. Çözüm', 'III. Resolution'),
      ...withScenes('Doruk', 'Climax', 2),
      ...withScenes('Sonuç', 'Resolution', 1),
    ],
  },
  {
    id: 'novella',
    group: 'kurgu',
    genre: 'novella',
    name: ['Novella', 'Novella'],
    desc: [
      'Altı bölüm, her birinde bir sahne: açılıştan kapanışa sıkı bir kurgu.',
      'Six chapters of one scene each: a tight arc from opening to closing.',
    ],
    items: [
      ...withScenes('Açılış', 'Opening', 1),
      ...withScenes('Yükseliş', 'Rising', 1),
      ...withScenes('Dönüm noktası', 'Turning point', 1),
      ...withScenes('Çatışma', 'Conflict', 1),
      ...withScenes('Doruk', 'Climax', 1),
      ...withScenes('Kapanış', 'Closing', 1),
    ],
  },
  {
    id: 'hikaye',
    group: 'kurgu',
    genre: 'hikaye',
    name: ['Hikâye (öykü)', 'Short story'],
    desc: [
      'Tek bölüm ve üç sahne: başlangıç, gelişme ve sonuç.',
      'One chapter in three scenes: beginning, middle and end.',
    ],
    items: withScenes('Başlık', 'Title', 3),
  },
  {
    id: 'kucurek',
    group: 'kurgu',
    genre: 'hikaye',
    name: ['Küçürek öykü', 'Flash fiction'],
    desc: [
      'Tek bir bölüm: birkaç yüz sözcükte anlatılan bir an.',
      'A single chapter: one moment told in a few hundred words.',
    ],
    items: [tplChapter('Başlık', 'Title')],
  },
  {
    id: 'siir',
    group: 'siir',
    genre: 'diger',
    name: ['Şiir kitabı', 'Poetry collection'],
    desc: ['Üç kısım, her birinde üç şiir.', 'Three sections of three poems each.'],
    items: [...poemSection('I'), ...poemSection('II'), ...poemSection('III')],
  },
  {
    id: 'deneme',
    group: 'dusunce',
    genre: 'diger',
    name: ['Edebi deneme', 'Literary essay'],
    desc: [
      'Dört bölüm: açılış, düşünce, karşı görüş ve kapanış.',
      'Four chapters: opening, thought, counterargument and closing.',
    ],
    items: [
      tplChapter('Açılış', 'Opening'),
      tplChapter('Düşünce', 'Thought'),
      tplChapter('Karşı görüş', 'Counterargument'),
      tplChapter('Kapanış', 'Closing'),
    ],
  },
  {
    id: 'blog',
    group: 'dusunce',
    genre: 'diger',
    name: ['Blog yazısı', 'Blog post'],
    desc: ['Tek bir yazı: başlık ve metin.', 'A single post: the title and the text.'],
    items: [tplChapter('Başlık', 'Title')],
  },
  {
    id: 'deneme-kitabi',
    group: 'dusunce',
    genre: 'diger',
    name: ['Deneme kitabı', 'Essay collection'],
    desc: ['Bir önsöz ve altı deneme.', 'A preface and six essays.'],
    items: [
      tplChapter('Önsöz', 'Preface'),
      tplChapter('Birinci deneme', 'First essay'),
      tplChapter('İkinci deneme', 'Second essay'),
      tplChapter('Üçüncü deneme', 'Third essay'),
      tplChapter('Dördüncü deneme', 'Fourth essay'),
      tplChapter('Beşinci deneme', 'Fifth essay'),
      tplChapter('Altıncı deneme', 'Sixth essay'),
    ],
  },
  {
    id: 'ani',
    group: 'dusunce',
    genre: 'diger',
    name: ['Anı / biyografi', 'Memoir / biography'],
    desc: [
      'Önsöz ve dört kısım: çocukluk, gençlik, dönüm noktaları ve bugün.',
      'A preface and four parts: childhood, youth, turning points and today.',
    ],
    items: [
      tplChapter('Önsöz', 'Preface'),
      tplPart('Çocukluk', 'Childhood'),
      tplChapter('İlk anılar', 'First memories'),
      tplPart('Gençlik', 'Youth'),
      tplChapter('Yollar', 'Roads'),
      tplPart('Dönüm noktaları', 'Turning points'),
      tplChapter('Karar anı', 'The decision'),
      tplPart('Bugün', 'Today'),
      tplChapter('Geriye bakınca', 'Looking back'),
    ],
  },
  {
    id: 'rehber',
    group: 'dusunce',
    genre: 'diger',
    name: ['Kurgu dışı rehber', 'Non-fiction guide'],
    desc: [
      'Beş bölüm: giriş, sorun, yöntem, uygulama ve sonuç.',
      'Five chapters: introduction, the problem, the method, practice and conclusion.',
    ],
    items: [
      tplChapter('Giriş', 'Introduction'),
      tplChapter('Sorun', 'The problem'),
      tplChapter('Yöntem', 'The method'),
      tplChapter('Uygulama', 'In practice'),
      tplChapter('Sonuç', 'Conclusion'),
    ],
  },
  {
    id: 'ders-kitabi',
    group: 'akademik',
    genre: 'diger',
    name: ['Ders kitabı', 'Textbook'],
    desc: [
      'Önsöz ve kullanım rehberi, dörder bölümlük iki ünite, sözlük ve cevap anahtarı.',
      'Preface and a guide to the book, two units of four chapters, a glossary and an answer key.',
    ],
    items: [
      tplChapter('Önsöz', 'Preface'),
      tplChapter('Bu kitap nasıl kullanılır', 'How to use this book'),
      ...textbookUnit('1. Ünite', 'Unit 1'),
      ...textbookUnit('2. Ünite', 'Unit 2'),
      tplChapter('Sözlük', 'Glossary'),
      tplChapter('Cevap anahtarı', 'Answer key'),
    ],
  },
  {
    id: 'makale',
    group: 'akademik',
    genre: 'diger',
    name: ['Akademik makale', 'Academic article'],
    desc: [
      'Özetten kaynakçaya sekiz bölüm: giriş, kuram, yöntem, bulgular, tartışma ve sonuç.',
      'Eight sections from abstract to references: introduction, theory, method, findings, discussion and conclusion.',
    ],
    items: [
      tplChapter('Özet', 'Abstract'),
      tplChapter('Giriş', 'Introduction'),
      tplChapter('Kuramsal çerçeve', 'Theoretical framework'),
      tplChapter('Yöntem', 'Method'),
      tplChapter('Bulgular', 'Findings'),
      tplChapter('Tartışma', 'Discussion'),
      tplChapter('Sonuç', 'Conclusion'),
      tplChapter('Kaynakça', 'References'),
    ],
  },
  {
    id: 'tez',
    group: 'akademik',
    genre: 'diger',
    name: ['Akademik kitap / tez', 'Academic book / thesis'],
    desc: [
      'Önsöz, giriş, dört bölüm, sonuç, kaynakça ve ekler.',
      'Preface, introduction, four chapters, conclusion, references and appendices.',
    ],
    items: [
      tplChapter('Önsöz', 'Preface'),
      tplChapter('Giriş', 'Introduction'),
      tplChapter('Birinci bölüm', 'Chapter one'),
      tplChapter('İkinci bölüm', 'Chapter two'),
      tplChapter('Üçüncü bölüm', 'Chapter three'),
      tplChapter('Dördüncü bölüm', 'Chapter four'),
      tplChapter('Sonuç', 'Conclusion'),
      tplChapter('Kaynakça', 'References'),
      tplChapter('Ekler', 'Appendices'),
    ],
  },
  {
    id: 'cocuk',
    group: 'diger',
    genre: 'diger',
    name: ['Çocuk resimli kitabı', "Children's picture book"],
    desc: [
      'On iki sayfa; her sayfada bir an ve bir cümle.',
      'Twelve pages, each one moment and one sentence.',
    ],
    items: numbered('Sayfa', 'Page', 1, 12),
  },
  {
    id: 'oyun',
    group: 'diger',
    genre: 'diger',
    name: ['Oyun / senaryo', 'Play / screenplay'],
    desc: ['Üç perde, her perdede üç sahne.', 'Three acts of three scenes each.'],
    items: [
      tplPart('I. Perde', 'Act I'),
      ...numbered('Sahne', 'Scene', 1, 3),
      tplPart('II. Perde', 'Act II'),
      ...numbered('Sahne', 'Scene', 4, 3),
      tplPart('III. Perde', 'Act III'),
      ...numbered('Sahne', 'Scene', 7, 3),
    ],
  },
];

export function findTemplate(id: string): Template | undefined {
  return templates.find((template) => template.id === id);
}
