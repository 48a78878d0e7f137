import { describe, expect, it } from 'vitest';
import { templateNotes } from './notes';
import { sampleBooks, sampleForTemplate } from './samples';
import { findTemplate } from './templates';

const paragraphsOf = (body: string) => body.trim().split(/\n\n+/);

describe('sample books', () => {
  it('keeps the two stories first and the four template samples after them, in order', () => {
    expect(sampleBooks.map((sample) => [sample.id, sample.template])).toEqual([
      ['lighthouse', undefined],
      ['orchard', undefined],
      ['wayfarer', 'roman-yedi-merhale'],
      ['textbook', 'ders-kitabi'],
      ['guide', 'rehber'],
      ['article', 'makale'],
    ]);
    for (const sample of sampleBooks) {
      if (sample.template) expect(findTemplate(sample.template), sample.id).toBeDefined();
    }
  });

  it('points at no outside page: every text is the program’s own', () => {
    for (const sample of sampleBooks) {
      expect(sample.source, sample.id).toBeUndefined();
      expect(sample.body, sample.id).not.toMatch(/\]\(|https?:/);
      expect(sample.author, sample.id).toMatch(/^Quillborne · /);
    }
  });

  it.each([
    ['lighthouse', 5, ['Karakterler', 'Mekânlar', 'Simgeler']],
    ['orchard', 7, ['Karakterler', 'Mekânlar', 'Zaman çizelgesi']],
  ])('%s is a story of %i paragraphs with its own notes', (id, prose, notes) => {
    const sample = sampleBooks.find((candidate) => candidate.id === id)!;
    const parts = paragraphsOf(sample.body);
    expect(parts[0]).toBe(`# ${sample.title}`);
    expect(parts[1]).toMatch(/^\*.+\*$/);
    expect(parts.slice(2, 2 + prose).every((paragraph) => paragraph.length > 60)).toBe(true);
    expect(parts.slice(2 + prose)).toEqual([
      '---',
      'Metin: Quillborne. Yaptığın değişiklikler yalnızca kendi kopyana kaydedilir.',
    ]);
    expect(templateNotes[`sample:${id}`].map((note) => note[0])).toEqual(notes);
  });

  it.each(['wayfarer', 'textbook', 'guide', 'article'])('%s is a guide page that may be deleted', (id) => {
    const sample = sampleBooks.find((candidate) => candidate.id === id)!;
    const parts = paragraphsOf(sample.body);
    expect(parts[0]).toBe(`# ${sample.title}`);
    expect(parts).toHaveLength(4);
    expect(parts[3]).toBe('Bu sayfa rehberdir; yayıma hazırlanırken silebilirsin.');
  });

  it.each([
    ['wayfarer', 'Yolcunun Yedi Merhalesi', 'Quillborne · Anlatı modeli'],
    ['textbook', 'Hikâye Yazmaya Giriş', 'Quillborne · Ders kitabı örneği'],
    ['guide', 'Her Sabah Bir Sayfa', 'Quillborne · Kurgu dışı örneği'],
    ['article', 'Sessiz Okumanın Kısa Tarihi', 'Quillborne · Akademik makale örneği'],
  ])('%s is titled %j and credited %j', (id, title, author) => {
    expect(sampleBooks.find((candidate) => candidate.id === id)).toMatchObject({ title, author });
  });

  it('gives the guide sample its page word for word', () => {
    const guide = sampleBooks.find((candidate) => candidate.id === 'guide')!;
    expect(paragraphsOf(guide.body)).toEqual([
      '# Her Sabah Bir Sayfa',
      'Bu örnek, okura bir şey öğreten ya da bir alışkanlık kazandıran kurgu dışı bir kitabın yapısını gösterir: giriş, sorun, yöntem, uygulama ve sonuç.',
      'İyi bir rehber kitap okurun sorusuyla başlar ve kitap kapandığında atılabilecek ilk adımla biter. Her bölümdeki kısa rehberler bu yolu tarif eder.',
      'Bu sayfa rehberdir; yayıma hazırlanırken silebilirsin.',
    ]);
  });

  it('names the seven stages on the wayfarer page', () => {
    expect(sampleBooks[2].body).toContain(
      'Yedi merhale: Çağrı, Kılavuz, Eşik, Sınav, Uyanış, Ödül ve Dönüş.',
    );
  });

  it.each([
    ['rehber', 'guide'],
    ['makale', 'article'],
    ['roman-yedi-merhale', 'wayfarer'],
    ['oyun', undefined],
    ['bos', undefined],
  ])('picking the template %s opens the sample %s', (template, sample) => {
    expect(sampleForTemplate(template)?.id).toBe(sample);
  });
});
