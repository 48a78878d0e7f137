import { pickStringTable, type UiLanguageCode } from '../../i18n';
import { publishGuideUrls } from './publishLinks';

/** The publish panel's own texts. */
export interface PublishTexts {
  title: string;
  intro: string;
  note: string;
  pdf: string;
  epub: string;
  word: string;
  markdown: string;
  channels: string;
  channelNote: string;
  guide: string;
  guideUrl: string;
  pdfNote: string;
  error: string;
  /** The file was made but the download folder did not take it (desktop window). */
  notSaved: string;
}

export const publishTexts: Record<UiLanguageCode, PublishTexts> = {
  tr: {
    title: 'Yayıma hazırlan',
    intro: 'Metnini indir; yayınevine gönder veya seçtiğin kanalda yayımla.',
    note: 'Quillborne bir satış ya da okuma platformu değildir. Dosyanı senin için hazırlar; yayımlama yöntemine sen karar verirsin.',
    pdf: 'PDF olarak kaydet',
    epub: 'ePub indir',
    word: 'Word indir',
    markdown: 'Markdown indir',
    channels: 'Yayın kanalını sen seç',
    channelNote:
      'Kobo, Google Play Kitaplar ve Apple Books gibi mağazaların ya da bir yayınevinin dosya koşullarını kontrol et. Bu düğmeler dosyanı indirir; hiçbir mağazaya otomatik olarak göndermez.',
    guide: 'Yayımlama rehberini oku',
    guideUrl: publishGuideUrls.tr,
    pdfNote: 'PDF için tarayıcının yazdırma penceresinde PDF olarak kaydet seçeneğini kullan.',
    error: 'Dosya hazırlanamadı. Yeniden dene; taslağın korunuyor.',
    notSaved:
      'Dosya indirilenler klasörüne kaydedilemedi. Klasörü ve boş yeri kontrol edip yeniden dene; taslağın korunuyor.',
  },
  en: {
    title: 'Prepare to publish',
    intro: 'Download your manuscript, send it to a publisher or publish through your chosen channel.',
    note: 'Quillborne prepares your files. It does not sell or host your book; you choose how and where to publish it.',
    pdf: 'Save as PDF',
    epub: 'Download ePub',
    word: 'Download Word',
    markdown: 'Download Markdown',
    channels: 'Choose your publishing channel',
    channelNote:
      'Check the file requirements of stores such as Kobo, Google Play Books and Apple Books, or of your publisher. These buttons download your files; they do not submit them to a store.',
    guide: 'Read the publishing guide',
    guideUrl: publishGuideUrls.en,
    pdfNote: 'For PDF, select Save as PDF in your browser’s print dialog.',
    error: 'The file could not be prepared. Please try again; your draft is safe.',
    notSaved:
      'The file could not be saved in your downloads folder. Check the folder and the free space, then try again; your draft is safe.',
  },
  ar: {
    title: 'استعدّ للنشر',
    intro: 'نزّل مخطوطتك، أو أرسلها إلى دار نشر، أو انشرها عبر القناة التي تختارها.',
    note: 'يُعِدّ Quillborne ملفاتك. لا يبيع كتابك ولا يستضيفه؛ أنت من يختار كيف ينشره وأين.',
    pdf: 'احفظ بصيغة PDF',
    epub: 'نزّل ePub',
    word: 'نزّل Word',
    markdown: 'نزّل Markdown',
    channels: 'اختر قناة النشر',
    channelNote:
      'تحقّق من شروط الملفات لدى متاجر مثل Kobo وGoogle Play Books وApple Books، أو لدى دار النشر. هذه الأزرار تنزّل ملفاتك فقط، ولا ترسلها إلى أي متجر.',
    guide: 'اقرأ دليل النشر',
    guideUrl: publishGuideUrls.en,
    pdfNote: 'للحصول على PDF، اختر «حفظ بصيغة PDF» في نافذة الطباعة في متصفحك.',
    error: 'تعذّر تجهيز الملف. حاول مرة أخرى؛ مسودتك في أمان.',
    notSaved:
      'تعذّر حفظ الملف في مجلد التنزيلات. تحقّق من المجلد والمساحة الفارغة ثم حاول مرة أخرى؛ مسودتك في أمان.',
  },
  ota: {
    title: 'نشره حاضرلان',
    intro: 'متنكى ايندير؛ بر نشرياته گوندر ياخود سچدیگڭ قناله نشر ايت.',
    note: 'Quillborne بر صاتيش ويا اوقوما منصه‌سى دگلدر. دوسيه‌ڭى سنڭ ايچون حاضرلار؛ نشر طرزينه سن قرار ويررسڭ.',
    pdf: 'PDF اولارق قيد ايت',
    epub: 'ePub ايندير',
    word: 'Word ايندير',
    markdown: 'Markdown ايندير',
    channels: 'نشر قنالڭى سن سچ',
    channelNote:
      'Kobo، Google Play Books و Apple Books گبى مغازه‌لرڭ ياخود بر نشرياتڭ دوسيه شرطلرينى كنترول ايت. بو دوگمه‌لر دوسيه‌ڭى ايندیرير؛ هیچ بر مغازه‌يه كندیلگندن گوندرمز.',
    guide: 'نشر رهبرينى اوقو',
    guideUrl: publishGuideUrls.tr,
    pdfNote: 'PDF ايچون طاراييجينڭ يازديرمه پنجره‌سنده «PDF اولارق قيد ايت» شقنى قوللان.',
    error: 'دوسيه حاضرلانامادى. ينيدن دنه؛ مسوده‌ڭ محفوظدر.',
    notSaved:
      'دوسيه ايندريلنلر كلاسورينه قيد اولونامادى. كلاسورى و بوش يرى كنترول ايدوب ينيدن دنه؛ مسوده‌ڭ محفوظدر.',
  },
  ku: {
    title: 'Ji bo weşandinê amade bibe',
    intro:
      'Destnivîsa xwe daxîne; ji weşanxaneyekê re bişîne an jî bi riya kanala ku tu hildibijêrî biweşîne.',
    note: 'Quillborne ne platformeke firotin an xwendinê ye. Ew pelên te amade dike; tu biryar didî ka wê çawa û li ku derê biweşînî.',
    pdf: 'Wekî PDF tomar bike',
    epub: 'ePub daxîne',
    word: 'Word daxîne',
    markdown: 'Markdown daxîne',
    channels: 'Kanala xwe ya weşanê hilbijêre',
    channelNote:
      'Şertên pelan ên firotgehên wekî Kobo, Google Play Books û Apple Books an jî yên weşanxaneyekê kontrol bike. Ev bişkok pelên te dadixînin; wan bixweber naşînin tu firotgehê.',
    guide: 'Rêbera weşanê bixwîne',
    guideUrl: publishGuideUrls.tr,
    pdfNote: 'Ji bo PDF, di pencereya çapkirinê ya gerokê de "Wekî PDF tomar bike" hilbijêre.',
    error: 'Pel nehat amadekirin. Dîsa biceribîne; reşnivîsa te ewle ye.',
    notSaved:
      'Pel di peldanka daxistinan de nehat tomarkirin. Peldank û cihê vala kontrol bike, paşê dîsa biceribîne; reşnivîsa te ewle ye.',
  },
  de: {
    title: 'Veröffentlichung vorbereiten',
    intro:
      'Lade dein Manuskript herunter, schick es an einen Verlag oder veröffentliche es über den Kanal deiner Wahl.',
    note: 'Quillborne bereitet deine Dateien vor. Es verkauft dein Buch nicht und stellt es nicht bereit; du entscheidest, wie und wo du es veröffentlichst.',
    pdf: 'Als PDF speichern',
    epub: 'ePub herunterladen',
    word: 'Word herunterladen',
    markdown: 'Markdown herunterladen',
    channels: 'Wähle deinen Veröffentlichungskanal',
    channelNote:
      'Prüfe die Dateivorgaben von Shops wie Kobo, Google Play Books und Apple Books oder deines Verlags. Diese Schaltflächen laden deine Dateien herunter; sie reichen sie bei keinem Shop ein.',
    guide: 'Den Leitfaden zum Veröffentlichen lesen',
    guideUrl: publishGuideUrls.en,
    pdfNote: 'Für ein PDF wähle im Druckdialog deines Browsers „Als PDF speichern“.',
    error: 'Die Datei konnte nicht erstellt werden. Bitte versuche es erneut; dein Entwurf ist sicher.',
    notSaved:
      'Die Datei konnte nicht im Download-Ordner gespeichert werden. Prüfe den Ordner und den freien Speicherplatz und versuche es erneut; dein Entwurf ist sicher.',
  },
  fr: {
    title: 'Préparer la publication',
    intro: 'Téléchargez votre manuscrit, envoyez-le à un éditeur ou publiez-le par le canal de votre choix.',
    note: 'Quillborne prépare vos fichiers. Il ne vend ni n’héberge votre livre\u00a0; vous choisissez comment et où le publier.',
    pdf: 'Enregistrer en PDF',
    epub: 'Télécharger l’ePub',
    word: 'Télécharger le Word',
    markdown: 'Télécharger le Markdown',
    channels: 'Choisissez votre canal de publication',
    channelNote:
      'Vérifiez les exigences de fichiers des librairies comme Kobo, Google Play Livres et Apple Books, ou de votre éditeur. Ces boutons téléchargent vos fichiers\u00a0; ils ne les soumettent à aucune librairie.',
    guide: 'Lire le guide de publication',
    guideUrl: publishGuideUrls.en,
    pdfNote:
      'Pour un PDF, choisissez «\u00a0Enregistrer au format PDF\u00a0» dans la fenêtre d’impression de votre navigateur.',
    error: 'Le fichier n’a pas pu être préparé. Veuillez réessayer\u00a0; votre brouillon est en sécurité.',
    notSaved:
      'Le fichier n’a pas pu être enregistré dans votre dossier de téléchargements. Vérifiez le dossier et l’espace libre, puis réessayez\u00a0; votre brouillon est en sécurité.',
  },
  ru: {
    title: 'Подготовка к публикации',
    intro: 'Скачайте рукопись, отправьте её в издательство или опубликуйте через выбранный канал.',
    note: 'Quillborne готовит ваши файлы. Он не продаёт и не размещает вашу книгу; вы сами решаете, как и где её издать.',
    pdf: 'Сохранить в PDF',
    epub: 'Скачать ePub',
    word: 'Скачать Word',
    markdown: 'Скачать Markdown',
    channels: 'Выберите канал публикации',
    channelNote:
      'Проверьте требования к файлам магазинов, таких как Kobo, Google Play Книги и Apple Books, или вашего издательства. Эти кнопки скачивают ваши файлы; они не отправляют их ни в один магазин.',
    guide: 'Прочитать руководство по публикации',
    guideUrl: publishGuideUrls.en,
    pdfNote: 'Чтобы получить PDF, выберите «Сохранить как PDF» в окне печати браузера.',
    error: 'Не удалось подготовить файл. Попробуйте ещё раз; ваш черновик в сохранности.',
    notSaved:
      'Не удалось сохранить файл в папке загрузок. Проверьте папку и свободное место и попробуйте ещё раз; ваш черновик в сохранности.',
  },
  ja: {
    title: '出版の準備',
    intro: '原稿をダウンロードして、出版社に送るか、選んだチャネルで出版しましょう。',
    note: 'Quillborne はファイルを用意します。本を販売したり公開したりはしません。どこでどう出版するかはあなたが決めます。',
    pdf: 'PDF として保存',
    epub: 'ePub をダウンロード',
    word: 'Word をダウンロード',
    markdown: 'Markdown をダウンロード',
    channels: '出版チャネルを選ぶ',
    channelNote:
      'Kobo、Google Play ブックス、Apple Books などのストアや出版社のファイル要件を確認してください。これらのボタンはファイルをダウンロードするだけで、ストアには送信しません。',
    guide: '出版ガイドを読む',
    guideUrl: publishGuideUrls.en,
    pdfNote: 'PDF にするには、ブラウザーの印刷ダイアログで「PDF として保存」を選んでください。',
    error: 'ファイルを用意できませんでした。もう一度お試しください。下書きは無事です。',
    notSaved:
      'ファイルをダウンロードフォルダーに保存できませんでした。フォルダーと空き容量を確認して、もう一度お試しください。下書きは無事です。',
  },
};

/** The whole record for an interface language, falling back as a table (Turkish family, else English). */
export function publishText(lang: string): PublishTexts {
  return publishTexts[pickStringTable(lang, publishTexts) as UiLanguageCode];
}
