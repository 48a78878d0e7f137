import type { TextPair } from './templates';

/**
 * Writing hints keyed by a chapter's Turkish title. Each one ends up inside an HTML comment
 * under the chapter's heading, so none may contain two hyphens in a row.
 */
export const chapterGuides: Readonly<Record<string, TextPair>> = {
  Çağrı: [
    'Yolcunun olağan hayatı bir dertle sarsılır. Okur burada onun neyi kaybetmekten korktuğunu ya da neye ulaşmak istediğini kavramalı. Derdi söyleme; göster: bir eksiklik, bir haber, bir yara.',
    "The wayfarer's ordinary life is shaken by a need. Here the reader should grasp what they fear losing or long to reach. Do not state the need; show it: a lack, a piece of news, a wound.",
  ],
  Kılavuz: [
    'Yolcu yolu tek başına bulamaz. Ona yön gösteren kişiyi, kitabı ya da sesi tanıt; kılavuz bir armağan verir ama yürümeyi yolcuya bırakır.',
    'The wayfarer cannot find the way alone. Introduce the person, book or voice that points the way; the guide gives a gift but leaves the walking to the wayfarer.',
  ],
  Eşik: [
    'Geri dönüşü olmayan adım. Yolcu bildiği dünyayı geride bırakır; neyi göze aldığını ve eşikte onu kimin beklediğini göster.',
    'The step with no way back. The wayfarer leaves the known world behind; show what they risk and who waits for them at the threshold.',
  ],
  Sınav: [
    'Yolcu sınanır: engeller, dostlar ve düşmanlar. Her sınav onun bir zaafını ortaya çıkarsın; en ağır sınavı sona sakla.',
    'The wayfarer is tested: obstacles, allies and enemies. Let each trial expose one of their weaknesses; save the hardest for last.',
  ],
  Uyanış: [
    'Sınavın içinden bir kavrayış doğar. Yolcu kendisi ya da dünya hakkında yeni bir şey görür; bu görüş ona neye mal oldu?',
    'Out of the trial comes an insight. The wayfarer sees something new about themselves or the world; what did that sight cost them?',
  ],
  Ödül: [
    'Yolcu aradığını bulur, ama belki umduğu biçimde değil. Ödülü somut kıl ve onu taşımanın yükünü de göster.',
    'The wayfarer finds what they sought, though perhaps not as they hoped. Make the reward concrete and show the weight of carrying it.',
  ],
  Dönüş: [
    'Yolcu olağan dünyaya döner ama artık aynı kişi değildir. İlk bölümdeki bir ayrıntıyı geri getir; değişim onda görünsün.',
    'The wayfarer returns to the ordinary world, but is no longer the same. Bring back a detail from the first chapter and let the change show in it.',
  ],
  'Olağan dünya': [
    'Kahramanı alışık olduğu hayatın içinde göster. Okur onun ne istediğini ve neyin eksik olduğunu sezmeli; değişimden önceki dengeyi kur.',
    'Show the hero inside the life they know. The reader should sense what they want and what is missing; set up the balance before the change.',
  ],
  'Tetikleyici olay': [
    'Dengeyi bozan olay. Kahraman artık eskisi gibi yaşayamaz; olayı açık ve somut yaz, sonuçlarını ertele.',
    'The event that breaks the balance. The hero can no longer live as before; write the event clearly and concretely, and hold back its consequences.',
  ],
  'Artan engeller': [
    'Kahraman ilerledikçe engeller büyür. Her engel bir öncekinden daha pahalıya patlasın; kolay zaferlerden kaçın.',
    'As the hero moves forward, the obstacles grow. Let each one cost more than the last; avoid easy victories.',
  ],
  'Orta nokta': [
    'Hikâyenin yönü değişir: bir sır açığa çıkar ya da hedef başka bir anlam kazanır. Kahraman artık yalnızca tepki vermez, harekete geçer.',
    'The story turns: a secret comes out or the goal takes on a new meaning. From here the hero stops merely reacting and starts to act.',
  ],
  Kriz: [
    'Her şeyin kaybedilmiş göründüğü an. Kahramanı en büyük korkusuyla yüz yüze getir ve bir seçim yapmaya zorla.',
    'The moment when all seems lost. Bring the hero face to face with their worst fear and force a choice.',
  ],
  Doruk: [
    'Çatışmanın son hesaplaşması. Kahraman öğrendiği her şeyi kullanır; sonucu şansa değil, onun seçimine bağla.',
    'The final reckoning of the conflict. The hero uses everything they have learned; let the outcome rest on their choice, not on luck.',
  ],
  Sonuç: [
    'Düğümleri çöz ve yeni dengeyi göster. Okura başta açtığın sorunun cevabını bırak; fazlasını söyleme.',
    'Tie up the threads and show the new balance. Leave the reader the answer to the question you opened with, and say no more.',
  ],
  Açılış: [
    'İlk cümleden bir soru, bir ses ya da bir imge kur. Okuru hemen içeri al; arka planı sonraya bırak.',
    'Set up a question, a voice or an image from the first sentence. Draw the reader in at once; leave the background for later.',
  ],
  Yükseliş: [
    'Gerilimi adım adım artır. Karakterin istediği ile önündeki engel arasındaki mesafe her sahnede biraz daha açılsın.',
    'Raise the tension step by step. Let the gap between what the character wants and what stands in the way widen with every scene.',
  ],
  'Dönüm noktası': [
    'Her şeyi değiştiren an. Bundan sonra karakter geri dönemez; okur da hikâyeyi başka bir gözle okumaya başlar.',
    'The moment that changes everything. After it the character cannot go back, and the reader starts to see the story with other eyes.',
  ],
  Çatışma: [
    'İstekler çarpışır. Karakterleri karşı karşıya getir ve her birine haklı olduğu bir yan ver.',
    'Desires collide. Bring the characters face to face, and give each of them a side on which they are right.',
  ],
  Kapanış: [
    'Son sözü özenle seç. Açılıştaki imgeye ya da soruya dön; okuru bir cevapla değilse bile bir yankıyla bırak.',
    'Choose the last word with care. Return to the opening image or question; leave the reader with an echo, if not an answer.',
  ],
  Başlık: [
    'Başlığın yerine metnin adını yaz, altına metni. İlk paragraf okuru içeri almalı; tek bir fikre ya da tek bir ana odaklan.',
    'Replace the heading with your title and write the text below it. The first paragraph should draw the reader in; keep to one idea or one moment.',
  ],
  Şiir: [
    'Bir imgeyle başla ve onun peşinden git. Başlığın yerine şiirin adını yaz; dizeleri yüksek sesle okuyarak düzelt.',
    "Start with an image and follow where it leads. Replace the heading with the poem's title; revise the lines by reading them aloud.",
  ],
  Düşünce: [
    'Denemenin ana fikrini aç. Onu bir örnekle, bir anıyla ya da bir okumayla destekle; yazarken kendine de soru sor.',
    "Unfold the essay's central idea. Support it with an example, a memory or a reading; question yourself as you write.",
  ],
  'Karşı görüş': [
    'Sana karşı çıkacak en güçlü sesi dinle. Onu adil biçimde anlat, sonra kendi düşünceni onunla sına.',
    'Listen to the strongest voice that would disagree with you. Present it fairly, then test your own idea against it.',
  ],
  Önsöz: [
    'Okura bu kitabın neden yazıldığını ve ondan ne bekleyebileceğini anlat. Kısa tut; teşekkürleri sona bırak.',
    'Tell the reader why this book was written and what they can expect from it. Keep it short; leave the thanks for the end.',
  ],
  'Birinci deneme': [
    'Her deneme tek bir soruyla başlar. Somut bir gözlemden yola çık, düşünceyi dolaştır ve okura yeni bir bakış bırak.',
    'Each essay starts from a single question. Set out from a concrete observation, let the thought wander, and leave the reader a new way of seeing.',
  ],
  'İlk anılar': [
    'Hatırladığın en eski sahneyi yaz: bir koku, bir ses, bir oda. Çocuğun gözüyle bak; yorumu bugünkü sesine bırak.',
    "Write the earliest scene you remember: a smell, a sound, a room. Look through the child's eyes; leave the comments to your present voice.",
  ],
  Yollar: [
    'Seni biçimlendiren yolları ve insanları anlat. Hangi kapılar açıldı, hangileri kapandı? Tarihleri değil, anları yaz.',
    'Tell of the roads and people that shaped you. Which doors opened, and which closed? Write the moments, not the dates.',
  ],
  'Karar anı': [
    'Hayatının yönünü değiştiren kararı anlat. O günü bir sahne gibi yaz: nerede, kiminle, neyi göze alarak?',
    'Tell of the decision that changed the course of your life. Write that day as a scene: where, with whom, risking what?',
  ],
  'Geriye bakınca': [
    'Bugünden geriye bak. Yol boyunca ne değişti, ne aynı kaldı? Okura ders vermeden, kazandığın bakışı paylaş.',
    'Look back from today. What changed along the way, and what stayed the same? Share the view you have gained without preaching.',
  ],
  Giriş: [
    'Okurun sorusunu ya da konunun neden önemli olduğunu ilk paragrafta ortaya koy. Metnin ne vaat ettiğini ve nasıl ilerleyeceğini kısaca söyle.',
    "Set out the reader's question, or why the subject matters, in the first paragraph. Say briefly what the text promises and how it will proceed.",
  ],
  Sorun: [
    'Okurun yaşadığı sorunu onun diliyle tarif et. Bir örnekle somutlaştır; çözüme geçmeden sorunun neden önemli olduğunu göster.',
    "Describe the reader's problem in their own words. Make it concrete with an example; show why it matters before you turn to the solution.",
  ],
  Yöntem: [
    'İzlediğin yolu adım adım anlat. Her adımın neden işe yaradığını açıkla; başkasının da tekrarlayabileceği kadar açık yaz.',
    'Explain the approach step by step. Say why each step works, and write clearly enough that someone else could repeat it.',
  ],
  Uygulama: [
    'Yöntemi gerçek bir durumda göster. Bir örnek, bir vaka ya da bir günlük plan ver; okur kitabı kapatınca ne yapacağını bilsin.',
    'Show the method in a real situation. Give an example, a case or a daily plan, so the reader knows what to do when they close the book.',
  ],
  'Bu kitap nasıl kullanılır': [
    'Kitabın bölümlerini, simgelerini ve etkinliklerini tanıt. Öğrenci ve öğretmen kitabı hangi sırayla, nasıl kullanmalı?',
    "Introduce the book's sections, symbols and activities. In what order, and how, should students and teachers use it?",
  ],
  Kazanımlar: [
    'Bu ünitenin sonunda öğrencinin neler yapabileceğini madde madde yaz. Her kazanım ölçülebilir bir eylem söylesin.',
    'List what the student will be able to do by the end of this unit. Each outcome should name an action that can be assessed.',
  ],
  'Konu anlatımı': [
    'Konuyu öğrencinin bildiği bir şeyden başlayarak anlat. Kısa paragraflar, açık tanımlar ve ara başlıklar kullan; her yeni terimi ilk geçtiği yerde açıkla.',
    'Teach the topic starting from something the student knows. Use short paragraphs, clear definitions and subheadings; explain each new term where it first appears.',
  ],
  'Örnekler ve etkinlikler': [
    'Konuyu çözümlü örneklerle pekiştir, ardından öğrencinin kendi başına yapacağı etkinlikler ver. Kolaydan zora doğru sırala.',
    'Reinforce the topic with worked examples, then give activities the student does alone. Order them from easy to hard.',
  ],
  Değerlendirme: [
    'Kazanımları ölçen sorular yaz. Her kazanım için en az bir soru olsun; cevapları cevap anahtarına ekle.',
    'Write questions that check the learning outcomes. Give at least one question per outcome, and add the answers to the answer key.',
  ],
  Sözlük: [
    'Kitapta geçen terimleri alfabe sırasıyla ve kısa tanımlarıyla yaz. Tanımlarda öğrencinin zaten bildiği kelimeleri kullan.',
    'List the terms used in the book in alphabetical order with short definitions. Use words the student already knows in the definitions.',
  ],
  'Cevap anahtarı': [
    'Değerlendirme sorularının cevaplarını ünite ünite ver. Açık uçlu sorular için beklenen cevabın ana noktalarını yaz.',
    'Give the answers to the assessment questions unit by unit. For open questions, write the main points of the expected answer.',
  ],
  Özet: [
    'Makalenin sorusunu, yöntemini, temel bulgusunu ve sonucunu birkaç cümlede topla. Özeti en son yaz.',
    "Sum up the article's question, method, main finding and conclusion in a few sentences. Write the abstract last.",
  ],
  'Kuramsal çerçeve': [
    'Çalışmanın dayandığı kavramları ve önceki araştırmaları tanıt. Alanda neyin bilindiğini ve çalışmanın hangi boşluğu doldurduğunu göster.',
    'Introduce the concepts and earlier research the study builds on. Show what the field already knows and which gap your work fills.',
  ],
  Bulgular: [
    'Elde ettiğin sonuçları yorum katmadan sun. Tablo ve şekil kullan; her bulguyu araştırma sorusuyla ilişkilendir.',
    'Present your results without interpretation. Use tables and figures, and relate each finding to the research question.',
  ],
  Tartışma: [
    'Bulguları yorumla: ne anlama geliyorlar, önceki çalışmalarla nasıl örtüşüyorlar? Çalışmanın sınırlılıklarını da açıkça yaz.',
    'Interpret the findings: what do they mean, and how do they fit earlier studies? State the limits of the study plainly as well.',
  ],
  Kaynakça: [
    'Metinde atıf yaptığın her kaynağı, seçtiğin atıf biçimine uygun ve tutarlı biçimde listele.',
    'List every source cited in the text, consistently, in the citation style you chose.',
  ],
  'Birinci bölüm': [
    'Bu bölüme tek bir soru ver. Soruyu başta ortaya koy ve bölümü kısa bir değerlendirmeyle kapat.',
    'Give this chapter a single question. State it at the start and close with a short assessment.',
  ],
  Ekler: [
    'Ana metni ağırlaştıracak belgeleri, tabloları ve ham verileri buraya koy. Her eke bir harf ya da numara ver ve metinde ona gönderme yap.',
    'Put the documents, tables and raw data that would weigh down the main text here. Give each appendix a letter or number and refer to it in the text.',
  ],
  Sayfa: [
    'Her çift sayfaya bir an ve bir cümle. Kelimeleri kısa tut; resmin anlatacağını tekrar etme.',
    'One moment and one sentence per spread. Keep the words short; do not repeat what the picture will tell.',
  ],
  Sahne: [
    'Kim burada, nerede ve ne istiyor? Bir sahne bir değişimle bitmeli. Diyalog, karakterin söylediği ile istediği arasındaki boşluğu göstermeli.',
    'Who is here, where, and what do they want? A scene should end with a change. Dialogue should show the gap between what a character says and what they want.',
  ],
};

const numberedScene = /^Sahne \d+$/;
const numberedPage = /^Sayfa \d+$/;

/**
 * The guide of a chapter, looked up by its Turkish title whichever column the book shows, so an
 * English "Second essay" still finds the guide through "İkinci deneme". First match wins.
 */
export function guideFor(trTitle: string): TextPair | undefined {
  if (Object.hasOwn(chapterGuides, trTitle)) return chapterGuides[trTitle];
  if (trTitle.endsWith('deneme')) return chapterGuides['Birinci deneme'];
  if (numberedScene.test(trTitle)) return chapterGuides['Sahne'];
  if (numberedPage.test(trTitle)) return chapterGuides['Sayfa'];
  if (trTitle.endsWith('bölüm')) return chapterGuides['Birinci bölüm'];
  return undefined;
}
