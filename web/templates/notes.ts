/** A note's [Turkish title, English title, Turkish text, English text]. */
export type TemplateNote = readonly [trTitle: string, enTitle: string, trText: string, enText: string];

const characters: TemplateNote = [
  'Karakterler',
  'Characters',
  'Her karakter için: ne istiyor, neden istiyor ve önünde ne duruyor. Nasıl göründüğünden çok nasıl konuştuğunu not et.',
  'For each character: what they want, why, and what stands in the way. Note how they speak more than how they look.',
];

const places: TemplateNote = [
  'Mekânlar',
  'Places',
  'Hikâyenin geçtiği yerler: her biri için bir ses, bir koku, bir ışık. Mekân karakterlerin ruh hâlini nasıl değiştiriyor?',
  "The places where the story happens: a sound, a smell and a light for each. How does each place change the characters' mood?",
];

const symbols: TemplateNote = [
  'Simgeler',
  'Symbols',
  'Hikâye boyunca geri dönen nesneler, renkler ve imgeler. Her biri ilk nerede görünüyor, sonunda ne anlama geliyor?',
  'Objects, colours and images that return throughout the story. Where does each first appear, and what does it mean by the end?',
];

const timeline: TemplateNote = [
  'Zaman çizelgesi',
  'Timeline',
  'Olayların gerçek sırası, tarihleri ve aralarında geçen süre. Anlatının sırası bundan farklıysa onu da yaz.',
  'The true order of events, their dates and the time between them. If the telling follows another order, write that down too.',
];

/**
 * The note chapters a new book receives, keyed by template id or by "sample:" and a sample
 * book's id. The two literary samples' notes speak of their own stories.
 */
export const templateNotes: Readonly<Record<string, readonly TemplateNote[]>> = {
  'roman-yedi-merhale': [
    [
      'Yolcu',
      'The wayfarer',
      'Yolcunun adı, yaşı ve yola çıkmadan önceki hayatı. Neyi seviyor, neyden kaçıyor, yolun sonunda kim olacak?',
      "The wayfarer's name, age and life before the journey. What do they love, what do they run from, and who will they be at the end?",
    ],
    [
      'Dert',
      'The need',
      'Yolcuyu yola çıkaran eksiklik ya da yara. Dışarıdan istediğini ve içten ihtiyaç duyduğunu ayrı ayrı yaz.',
      'The lack or wound that sets the wayfarer on the road. Write down apart what they want outwardly and what they need inwardly.',
    ],
    characters,
    places,
    symbols,
    timeline,
  ],
  'roman-uc-perde': [characters, places],
  'ders-kitabi': [
    [
      'Öğrenci',
      'The student',
      'Kitap kimin için? Yaş, sınıf düzeyi, önceden bildikleri ve zorlandıkları konular.',
      'Who is the book for? Age, grade level, what they already know and where they struggle.',
    ],
    [
      'Müfredat',
      'Curriculum',
      'Kitabın izlediği program ve kazanımların listesi. Her ünitenin hangi kazanımları karşıladığını işaretle.',
      'The curriculum the book follows and its list of outcomes. Mark which outcomes each unit covers.',
    ],
    [
      'Terimler',
      'Terms',
      'Kitapta kullanılan terimler ve tanımları. Her terimi her yerde aynı anlamda kullan; sözlüğü bu listeden kur.',
      'The terms used in the book and their definitions. Use each term the same way everywhere; build the glossary from this list.',
    ],
    [
      'Görseller',
      'Pictures',
      'Gereken resimler, şemalar ve tablolar: her birinin nereye gireceği, ne göstereceği ve nereden geleceği.',
      'The pictures, diagrams and tables needed: where each one goes, what it must show and where it comes from.',
    ],
  ],
  rehber: [
    [
      'Okur',
      'The reader',
      'Bu kitabı kim okuyacak ve hangi sorunla gelecek? Kitabı bitirdiğinde neyi farklı yapacak?',
      'Who will read this book, and what problem will they bring? What will they do differently when they finish it?',
    ],
    [
      'Örnekler ve hikâyeler',
      'Examples and stories',
      'Anlatacağın gerçek örnekler, vakalar ve kısa hikâyeler. Her birinin hangi bölümde hangi fikri taşıyacağını not et.',
      'Real examples, cases and short stories to tell. Note which idea each one carries, and in which chapter.',
    ],
    [
      'Kaynaklar',
      'Sources',
      'Yararlandığın kitaplar, makaleler ve görüşmeler. Alıntıların sayfa numaralarını şimdiden kaydet.',
      'The books, articles and interviews you draw on. Record the page numbers of quotations now.',
    ],
  ],
  makale: [
    [
      'Araştırma sorusu',
      'Research question',
      'Makalenin cevapladığı tek soru ve hipotez. Her bölümü yazarken ona geri dön.',
      'The single question the article answers, and the hypothesis. Return to it while writing every section.',
    ],
    [
      'Okuma notları',
      'Reading notes',
      'Okuduğun çalışmaların kısa özetleri ve senin çalışmanla ilişkileri. Her notun yanına tam künyeyi yaz.',
      'Short summaries of the works you read and how they relate to yours. Write the full reference beside each note.',
    ],
    [
      'Veri ve yöntem',
      'Data and method',
      'Verinin kaynağı, örneklem, araçlar ve çözümleme adımları. Yaptığın her seçimin gerekçesini kaydet.',
      'The source of the data, the sample, the tools and the steps of analysis. Record the reason for every choice you make.',
    ],
    [
      'Dergi ve biçim',
      'Journal and format',
      'Hedef dergi, sözcük sınırı, atıf biçimi ve yazım kuralları. Göndermeden önce bu listeyi gözden geçir.',
      'The target journal, word limit, citation style and house rules. Go through this list before you submit.',
    ],
  ],
  novella: [characters],
  'sample:lighthouse': [
    [
      'Karakterler',
      'Characters',
      'Selim Usta: otuz yıllık fenerci. Ne istiyor, neden, önünde ne duruyor? Balıkçı teknesindeki kim olabilir?',
      'Selim Usta, thirty years a lighthouse keeper. What does he want, why, and what stands in his way? Who might be on the fishing boat?',
    ],
    [
      'Mekânlar',
      'Places',
      'Fener, yüz on iki basamak ve koyun ağzı. Her yer için bir ses, bir koku, bir ışık not et.',
      'The lighthouse, its hundred and twelve steps and the mouth of the bay. Note a sound, a smell and a light for each.',
    ],
    [
      'Simgeler',
      'Symbols',
      'Dönen ışık, defter, tuz lekeli mercek. Her biri ilk nerede görünüyor, sonda ne anlama geliyor?',
      'The turning light, the logbook, the salt-stained lens. Where does each first appear, and what does it mean at the end?',
    ],
  ],
  'sample:orchard': [
    [
      'Karakterler',
      'Characters',
      'Nermin ve babaannesi. Nermin ne istiyor, kâğıtları neden imzalamıyor? Babaannesinin sözleri onda nasıl yaşıyor?',
      "Nermin and her grandmother. What does Nermin want, and why does she not sign the papers? How do her grandmother's words live on in her?",
    ],
    [
      'Mekânlar',
      'Places',
      'Bahçe, gıcırdayan kapı, tozlu mutfak ve kavanoz rafı. Her yerin bir kokusunu ve ışığını not et.',
      'The orchard, the creaking gate, the dusty kitchen and the shelf of jars. Note a smell and a light for each place.',
    ],
    [
      'Zaman çizelgesi',
      'Timeline',
      "Nermin'in doğduğu yıl, çocukluk yazları, babaannenin ölümü ve dönüş günü. Kavanozlardaki yıllar bu çizelgeyi izlesin.",
      "The year Nermin was born, the childhood summers, her grandmother's death and the day of her return. Let the years on the jars follow this timeline.",
    ],
  ],
};
