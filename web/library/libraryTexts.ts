import { pickStringTable, type UiLanguageCode } from '../i18n';
import type { ThemeId } from '../frame';

/** The library page's own texts; the settings tab also shows `themes`. */
export interface LibraryTexts {
  yours: string;
  local: string;
  continue: string;
  examples: string;
  exampleIntro: string;
  sample: string;
  copy: string;
  source: string;
  theme: string;
  template: string;
  templateSub: string;
  themes: Record<ThemeId, string>;
}

export const libraryTexts: Record<UiLanguageCode, LibraryTexts> = {
  tr: {
    yours: 'Kitaplığın',
    local: 'Taslakların bu cihazda saklanır. Hesap isteğe bağlıdır.',
    continue: 'Yazmaya devam et',
    examples: 'Bir kitaba içeriden bak',
    exampleIntro: 'Örnekleri keşfet; kendi kitaplığında bir kopyasını düzenle.',
    sample: 'Örnek eser',
    copy: 'Kopyasını aç',
    source: 'Yazarın sitesinde oku',
    theme: 'Görünüm',
    template: 'Hikâyene bir başlangıç seç.',
    templateSub: 'Şablon yalnızca bir iskelet. Her başlığı ve her sayfayı değiştirebilirsin.',
    themes: {
      light: 'Quillborne Açık',
      dark: 'Quillborne Koyu',
      sepia: 'Edebiyat Bej',
      paper: 'Kâğıt',
      graphite: 'Grafit',
      pink: 'Pembe',
      custom: 'Özel',
    },
  },
  en: {
    yours: 'Your bookshelf',
    local: 'Drafts stay on this device. An account is optional.',
    continue: 'Continue writing',
    examples: 'Step inside a book',
    exampleIntro: 'Explore a sample; open an editable copy on your own bookshelf.',
    sample: 'Sample work',
    copy: 'Open a copy',
    source: 'Read on the author’s site',
    theme: 'Appearance',
    template: 'Find a beginning for your story.',
    templateSub: 'A template is just a structure. Every heading and every page is yours to change.',
    themes: {
      light: 'Quillborne Light',
      dark: 'Quillborne Dark',
      sepia: 'Literary Beige',
      paper: 'Paper',
      graphite: 'Graphite',
      pink: 'Pink',
      custom: 'Custom',
    },
  },
  ar: {
    yours: 'رفّ كتبك',
    local: 'تبقى مسوّداتك على هذا الجهاز. الحساب اختياري.',
    continue: 'تابع الكتابة',
    examples: 'ادخل إلى كتاب',
    exampleIntro: 'استكشف نموذجًا، وافتح نسخة قابلة للتحرير على رفّك الخاص.',
    sample: 'عمل نموذجي',
    copy: 'افتح نسخة',
    source: 'اقرأ على موقع الكاتب',
    theme: 'المظهر',
    template: 'اختر بداية لقصتك.',
    templateSub: 'القالب مجرد هيكل، ولك أن تغيّر كل عنوان وكل صفحة فيه.',
    themes: {
      light: 'Quillborne فاتح',
      dark: 'Quillborne داكن',
      sepia: 'بيج أدبي',
      paper: 'ورق',
      graphite: 'غرافيت',
      pink: 'وردي',
      custom: 'مخصّص',
    },
  },
  ota: {
    yours: 'كتابخانه‌ڭ',
    local: 'مسوده‌لرڭ بو جهازده صاقلانير. حساب اختيارى‌در.',
    continue: 'يازمغه دوام ايت',
    examples: 'بر كتابه ايچريدن باق',
    exampleIntro: 'اورنكلرى كشف ايت؛ كندى كتابخانه‌ڭده بر نسخه‌سنى دوزنله.',
    sample: 'اورنك اثر',
    copy: 'نسخه‌سنى آچ',
    source: 'محررڭ صحيفه‌سنده اوقو',
    theme: 'گورونش',
    template: 'حكايه‌ڭه بر باشلانغيچ سچ.',
    templateSub: 'شابلون يالڭز بر اسكلت. هر باشلغى و هر صحيفه‌يى دگيشديره‌بيلورسڭ.',
    themes: {
      light: 'Quillborne آچيق',
      dark: 'Quillborne قويو',
      sepia: 'ادبيات بژى',
      paper: 'كاغد',
      graphite: 'غرافیت',
      pink: 'پمبه',
      custom: 'خصوصى',
    },
  },
  ku: {
    yours: 'Pirtûkxaneya te',
    local: 'Reşnivîsên te li ser vê amûrê dimînin. Hesab ne mecbûrî ye.',
    continue: 'Nivîsandinê bidomîne',
    examples: 'Ji hundir ve li pirtûkekê binêre',
    exampleIntro: 'Li mînakan binêre; kopiyeke wê ya ku tu dikarî biguherînî di pirtûkxaneya xwe de veke.',
    sample: 'Berhema mînak',
    copy: 'Kopiyekê veke',
    source: 'Li malpera nivîskar bixwîne',
    theme: 'Xuyang',
    template: 'Ji bo çîroka xwe destpêkekê hilbijêre.',
    templateSub: 'Şablon tenê çarçoveyek e. Tu dikarî her sernavî û her rûpelî biguherînî.',
    themes: {
      light: 'Quillborne Ronî',
      dark: 'Quillborne Tarî',
      sepia: 'Bejê Edebî',
      paper: 'Kaxez',
      graphite: 'Grafît',
      pink: 'Pembe',
      custom: 'Taybet',
    },
  },
  de: {
    yours: 'Dein Bücherregal',
    local: 'Entwürfe bleiben auf diesem Gerät. Ein Konto ist freiwillig.',
    continue: 'Weiterschreiben',
    examples: 'Blick in ein Buch',
    exampleIntro: 'Sieh dir ein Beispiel an und öffne eine bearbeitbare Kopie in deinem eigenen Regal.',
    sample: 'Beispielwerk',
    copy: 'Kopie öffnen',
    source: 'Auf der Website des Autors lesen',
    theme: 'Erscheinungsbild',
    template: 'Finde einen Anfang für deine Geschichte.',
    templateSub: 'Eine Vorlage ist nur ein Gerüst. Jede Überschrift und jede Seite kannst du ändern.',
    themes: {
      light: 'Quillborne Hell',
      dark: 'Quillborne Dunkel',
      sepia: 'Literarisches Beige',
      paper: 'Papier',
      graphite: 'Graphit',
      pink: 'Rosa',
      custom: 'Eigenes',
    },
  },
  fr: {
    yours: 'Votre bibliothèque',
    local: 'Vos brouillons restent sur cet appareil. Un compte est facultatif.',
    continue: 'Reprendre l’écriture',
    examples: 'Entrez dans un livre',
    exampleIntro: 'Découvrez un exemple et ouvrez-en une copie modifiable dans votre propre bibliothèque.',
    sample: 'Œuvre exemple',
    copy: 'Ouvrir une copie',
    source: 'Lire sur le site de l’auteur',
    theme: 'Apparence',
    template: 'Trouvez un début pour votre histoire.',
    templateSub: 'Un modèle n’est qu’une structure. Chaque titre et chaque page restent à vous de changer.',
    themes: {
      light: 'Quillborne Clair',
      dark: 'Quillborne Sombre',
      sepia: 'Beige littéraire',
      paper: 'Papier',
      graphite: 'Graphite',
      pink: 'Rose',
      custom: 'Personnalisé',
    },
  },
  ru: {
    yours: 'Ваша книжная полка',
    local: 'Черновики хранятся на этом устройстве. Учётная запись не обязательна.',
    continue: 'Продолжить писать',
    examples: 'Загляните в книгу',
    exampleIntro: 'Изучите пример и откройте его копию для правки на своей полке.',
    sample: 'Пример',
    copy: 'Открыть копию',
    source: 'Читать на сайте автора',
    theme: 'Оформление',
    template: 'Выберите, с чего начнётся ваша история.',
    templateSub: 'Шаблон — лишь каркас. Любой заголовок и любую страницу можно изменить.',
    themes: {
      light: 'Quillborne Светлая',
      dark: 'Quillborne Тёмная',
      sepia: 'Литературный беж',
      paper: 'Бумага',
      graphite: 'Графит',
      pink: 'Розовая',
      custom: 'Своя',
    },
  },
  ja: {
    yours: 'あなたの本棚',
    local: '下書きはこの端末に保存されます。アカウントは任意です。',
    continue: '続きを書く',
    examples: '本の中をのぞく',
    exampleIntro: '見本を眺めて、編集できるコピーを自分の本棚で開きましょう。',
    sample: '見本作品',
    copy: 'コピーを開く',
    source: '作者のサイトで読む',
    theme: '外観',
    template: '物語の始まりを選びましょう。',
    templateSub: 'テンプレートは骨組みにすぎません。見出しもページも自由に変えられます。',
    themes: {
      light: 'Quillborne ライト',
      dark: 'Quillborne ダーク',
      sepia: '文学ベージュ',
      paper: '紙',
      graphite: 'グラファイト',
      pink: 'ピンク',
      custom: 'カスタム',
    },
  },
};

/** The whole record for an interface language, falling back as a table (Turkish family, else English). */
export function libraryText(lang: string): LibraryTexts {
  return libraryTexts[pickStringTable(lang, libraryTexts) as UiLanguageCode];
}
