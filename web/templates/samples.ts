export interface SampleBook {
  readonly id: string;
  readonly title: string;
  /** The credit line shown on the card. */
  readonly author: string;
  /** Address of an outside page about the sample, shown as a link on its card. */
  readonly source?: string;
  /** Id of the template whose structure the copy receives. */
  readonly template?: string;
  /** Markdown that becomes the copy's first chapter. */
  readonly body: string;
}

const paragraphs = (...lines: string[]): string => lines.join('\n\n') + '\n';

const guidePageEnd = 'Bu sayfa rehberdir; yayıma hazırlanırken silebilirsin.';
const storyCredit = 'Quillborne · Örnek öykü';
const storyEnd = 'Metin: Quillborne. Yaptığın değişiklikler yalnızca kendi kopyana kaydedilir.';

/**
 * The library's sample books, in display order. The two short stories come first: the cards'
 * cover art and colours and the "sample:" notes are chosen by these positions and ids. They are
 * the program's own texts, so they carry no outside source.
 */
export const sampleBooks: readonly SampleBook[] = [
  {
    id: 'lighthouse',
    title: 'Fenerin Son Gecesi',
    author: storyCredit,
    body: paragraphs(
      '# Fenerin Son Gecesi',
      "*Quillborne'un örnek öyküsü; bu kopya senin, dilediğin gibi değiştirebilirsin.*",
      'Selim Usta merdivenin yüz on iki basamağını son kez saydı. Yarın sabah adaya bir tekne gelecek, feneri bir makineye devredecekti.',
      'Camları bezle sildi, mercekteki tuz lekelerini tırnağıyla kazıdı. Işık otuz yıldır her on saniyede bir dönüyordu; o da otuz yıldır onunla birlikte nefes alıyordu.',
      'Gece yarısına doğru rüzgâr döndü. Uzakta, karanlığın içinde küçük bir balıkçı teknesinin feneri yanıp söndü, sonra kayboldu.',
      'Selim Usta dürbünü aldı ve bekledi. Tekne yeniden göründüğünde koyun ağzını bulmuştu. Kimse ona teşekkür etmeyecekti; hiçbir zaman etmemişlerdi.',
      'Sabah tekne geldiğinde defteri masanın üstünde bıraktı. Son satıra yalnızca şunu yazmıştı: “Işık yandı. Herkes eve döndü.”',
      '---',
      storyEnd,
    ),
  },
  {
    id: 'orchard',
    title: 'Ayva Bahçesi',
    author: storyCredit,
    body: paragraphs(
      '# Ayva Bahçesi',
      "*Quillborne'un örnek öyküsü; bu kopya senin, dilediğin gibi değiştirebilirsin.*",
      'Nermin babaannesinin bahçesine yirmi yıl sonra döndüğünde kapının menteşesi hâlâ aynı sesle gıcırdadı. Ayva ağaçları yaşlanmıştı ama ekim güneşinde dallardaki meyveler eskisi gibi sapsarıydı.',
      'Çocukken her yaz burada kalırdı. Babaannesi sabahları ağaçların altına bir kilim serer, düşen ayvaları ona toplatır, en çürüğünü bile atmazdı. “Her ayvanın bir işi vardır,” derdi.',
      "Evin içi tozluydu. Mutfak rafında etiketleri solmuş kavanozlar diziliydi; her birinin üstünde bir yıl yazıyordu. En eskisi Nermin'in doğduğu yıldı, en yenisi babaannesinin öldüğü sonbahardan bir önceki yıl.",
      'Kavanozu açtığında reçelin kokusu odayı doldurdu: tarçın, karanfil ve biraz da ıslak toprak. Bir an kendini yedi yaşında, tahta sandalyenin üstünde ayaklarını sallarken buldu.',
      'Avukat bahçenin satılması gerektiğini söylemişti. Alıcı hazırdı; ağaçlar kesilecek, yerine iki katlı evler yapılacaktı. Nermin kâğıtları çantasında taşıyordu ama henüz imzalamamıştı.',
      'Öğleden sonra eski kilimi ağaçların altına serdi. Bir ayva düştü, sonra bir tane daha. Toplamaya başladığında ellerinin tıpkı babaannesinin elleri gibi hareket ettiğini fark etti. Güneş batana kadar kilimin üstünde oturdu ve ayvaları büyüklüklerine göre sıraladı.',
      'Akşam raftaki kavanozların yanına yenisini koydu ve etiketine bu yılı yazdı. Kâğıtları ise çantadan hiç çıkarmadı.',
      '---',
      storyEnd,
    ),
  },
  {
    id: 'wayfarer',
    title: 'Yolcunun Yedi Merhalesi',
    author: 'Quillborne · Anlatı modeli',
    template: 'roman-yedi-merhale',
    body: paragraphs(
      '# Yolcunun Yedi Merhalesi',
      'Yolcunun Yedi Merhalesi, evinden çıkan bir kahramanın yolda değişip geri dönüşünü yedi durakta anlatan bir anlatı modelidir. Yedi merhale: Çağrı, Kılavuz, Eşik, Sınav, Uyanış, Ödül ve Dönüş.',
      'Bu kitapta her merhale için bir bölüm hazır. Bölümlerin başındaki kısa rehberler o merhalede okurun neyi görmesi gerektiğini hatırlatır; sözcük sayısına girmez ve dışa aktarımda görünmez. Yolcunun kim olduğunu, derdini ve dünyasını kitabın sonundaki notlarda biriktir.',
      guidePageEnd,
    ),
  },
  {
    id: 'textbook',
    title: 'Hikâye Yazmaya Giriş',
    author: 'Quillborne · Ders kitabı örneği',
    template: 'ders-kitabi',
    body: paragraphs(
      '# Hikâye Yazmaya Giriş',
      'Bu örnek, bir ders kitabının yapısını gösterir: önsöz, kitabın nasıl kullanılacağını anlatan bir bölüm, her biri kazanımlar, konu anlatımı, örnekler ve etkinlikler ile değerlendirmeden oluşan iki ünite, ardından sözlük ve cevap anahtarı.',
      'Her üniteyi kazanımlarla aç ve değerlendirmeyle kapat; böylece öğrenci neyi öğreneceğini bilir ve öğrendiğini sınar. Terimleri ve gereken görselleri kitabın sonundaki notlarda topla.',
      guidePageEnd,
    ),
  },
  {
    id: 'guide',
    title: 'Her Sabah Bir Sayfa',
    author: 'Quillborne · Kurgu dışı örneği',
    template: 'rehber',
    body: paragraphs(
      '# Her Sabah Bir Sayfa',
      'Bu örnek, okura bir şey öğreten ya da bir alışkanlık kazandıran kurgu dışı bir kitabın yapısını gösterir: giriş, sorun, yöntem, uygulama ve sonuç.',
      'İyi bir rehber kitap okurun sorusuyla başlar ve kitap kapandığında atılabilecek ilk adımla biter. Her bölümdeki kısa rehberler bu yolu tarif eder.',
      guidePageEnd,
    ),
  },
  {
    id: 'article',
    title: 'Sessiz Okumanın Kısa Tarihi',
    author: 'Quillborne · Akademik makale örneği',
    template: 'makale',
    body: paragraphs(
      '# Sessiz Okumanın Kısa Tarihi',
      'Bu örnek, bir akademik makalenin yapısını gösterir: özet, giriş, kuramsal çerçeve, yöntem, bulgular, tartışma, sonuç ve kaynakça.',
      'İyi bir makale tek bir araştırma sorusuna cevap verir ve her bölüm o soruya hizmet eder. Özeti en son yaz; okuma notlarını, verini ve hedef derginin kurallarını kitabın sonundaki notlarda tut.',
      guidePageEnd,
    ),
  },
];

/** The sample whose copy stands in for an empty book of the given template, if any. */
export function sampleForTemplate(templateId: string): SampleBook | undefined {
  return sampleBooks.find((sample) => sample.template === templateId);
}
