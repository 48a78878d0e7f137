import { describe, expect, it } from 'vitest';
import { chapterGuides, guideFor } from './guides';
import { templateNotes } from './notes';
import { sampleBooks } from './samples';
import { findTemplate, templateColumn, templateGroups, templates, type Template } from './templates';

const chapterTitles = (template: Template, column: 0 | 1) =>
  template.items.filter((entry) => entry.k === 'chapter').map((entry) => entry.t[column]);

describe('guideFor', () => {
  it.each([
    ['Çağrı', 'Çağrı'],
    ['Birinci deneme', 'Birinci deneme'],
    ['İkinci deneme', 'Birinci deneme'],
    ['deneme', 'Birinci deneme'],
    ['Sahne', 'Sahne'],
    ['Sahne 7', 'Sahne'],
    ['Sahne 12', 'Sahne'],
    ['Sayfa 1', 'Sayfa'],
    ['Sayfa 12', 'Sayfa'],
    ['Dördüncü bölüm', 'Birinci bölüm'],
    ['Son bölüm', 'Birinci bölüm'],
  ])('%s takes the guide of %s', (title, key) => {
    expect(guideFor(title)).toBe(chapterGuides[key]);
  });

  it.each([
    'Bilinmeyen',
    'Sahne 3a',
    'Sahne ',
    ' Sahne 3',
    'Sayfa bir',
    'Chapter one',
    'constructor',
    '',
    'bölümler',
  ])('%j has no guide', (title) => {
    expect(guideFor(title)).toBeUndefined();
  });

  it('holds the 49 guides, each a Turkish and an English hint that can sit inside an HTML comment', () => {
    expect(Object.keys(chapterGuides)).toHaveLength(49);
    for (const [key, [tr, en]] of Object.entries(chapterGuides)) {
      for (const text of [tr, en]) {
        expect(text, key).toMatch(/^\S.{60,220}\S$/s);
        expect(text, key).not.toContain('--');
        expect(text.endsWith('-'), key).toBe(false);
      }
    }
  });

  it('gives every chapter of every template a guide, looked up by its Turkish title', () => {
    for (const template of templates) {
      for (const title of chapterTitles(template, 0))
        expect(guideFor(title), `${template.id}: ${title}`).toBeDefined();
    }
  });

  it.each([
    [
      'Çağrı',
      "The wayfarer's ordinary life is shaken by a need. Here the reader should grasp what they fear losing or long to reach. Do not state the need; show it: a lack, a piece of news, a wound.",
    ],
    [
      'Birinci bölüm',
      'Give this chapter a single question. State it at the start and close with a short assessment.',
    ],
    [
      'Sahne',
      'Who is here, where, and what do they want? A scene should end with a change. Dialogue should show the gap between what a character says and what they want.',
    ],
    [
      'Sayfa',
      'One moment and one sentence per spread. Keep the words short; do not repeat what the picture will tell.',
    ],
    ['Kaynakça', 'List every source cited in the text, consistently, in the citation style you chose.'],
  ])('keeps the fixed English guide of %s', (key, english) => {
    expect(chapterGuides[key][1]).toBe(english);
  });
});

describe('templates', () => {
  it('lists the five groups and seventeen templates in display order, every group used', () => {
    expect(templateGroups.map((group) => group.id)).toEqual([
      'kurgu',
      'siir',
      'dusunce',
      'akademik',
      'diger',
    ]);
    expect(templates.map((template) => template.id)).toEqual([
      'bos',
      'roman-yedi-merhale',
      'roman-uc-perde',
      'novella',
      'hikaye',
      'kucurek',
      'siir',
      'deneme',
      'blog',
      'deneme-kitabi',
      'ani',
      'rehber',
      'ders-kitabi',
      'makale',
      'tez',
      'cocuk',
      'oyun',
    ]);
    for (const group of templateGroups) {
      expect(
        templates.some((template) => template.group === group.id),
        group.id,
      ).toBe(true);
    }
  });

  it.each([
    // id, group, genre, parts, chapters, scenes, notes
    ['roman-uc-perde', 'kurgu', 'roman', 3, 7, 10, 2],
    ['roman-yedi-merhale', 'kurgu', 'roman', 0, 7, 0, 6],
    ['novella', 'kurgu', 'novella', 0, 6, 6, 1],
    ['hikaye', 'kurgu', 'hikaye', 0, 1, 3, 0],
    ['siir', 'siir', 'diger', 3, 9, 0, 0],
    ['ders-kitabi', 'akademik', 'diger', 2, 12, 0, 4],
    ['cocuk', 'diger', 'diger', 0, 12, 0, 0],
    ['oyun', 'diger', 'diger', 3, 9, 0, 0],
  ] as const)(
    '%s: group %s, genre %s, %i parts, %i chapters, %i scenes, %i notes',
    (id, group, genre, parts, chapters, scenes, notes) => {
      const template = findTemplate(id)!;
      const count = (k: string) => template.items.filter((entry) => entry.k === k).length;
      expect(template).toMatchObject({ group, genre });
      expect([count('part'), count('chapter'), count('scene')]).toEqual([parts, chapters, scenes]);
      expect(templateNotes[id] ?? []).toHaveLength(notes);
    },
  );

  it('places each scene after a chapter and gives it no titles', () => {
    const items = findTemplate('roman-uc-perde')!.items;
    expect(items.map((entry) => entry.k[0]).join('')).toBe('pcsscsp' + 'csscscsp' + 'csscs');
    for (const entry of items.filter((e) => e.k === 'scene')) expect(entry.t).toEqual(['', '']);
  });

  it.each([
    ['tr', 0],
    ['ota', 0],
    ['ku', 0],
    ['en', 1],
    ['de', 1],
    ['ar', 1],
    ['ja', 1],
  ] as const)('the interface language %s reads column %i', (lang, column) => {
    expect(templateColumn(lang)).toBe(column);
  });

  it.each([
    [
      'oyun',
      1,
      ['Scene 1', 'Scene 2', 'Scene 3', 'Scene 4', 'Scene 5', 'Scene 6', 'Scene 7', 'Scene 8', 'Scene 9'],
    ],
    ['cocuk', 0, Array.from({ length: 12 }, (_, i) => `Sayfa ${i + 1}`)],
    ['siir', 1, Array(9).fill('Poem')],
    [
      'ders-kitabi',
      0,
      [
        'Önsöz',
        'Bu kitap nasıl kullanılır',
        ...Array(2).fill(['Kazanımlar', 'Konu anlatımı', 'Örnekler ve etkinlikler', 'Değerlendirme']).flat(),
        'Sözlük',
        'Cevap anahtarı',
      ],
    ],
  ] as const)('%s in column %i has the chapters in order', (id, column, titles) => {
    expect(chapterTitles(findTemplate(id)!, column)).toEqual(titles);
  });

  it('keeps the parts of the odd templates in place', () => {
    const parts = (id: string) =>
      findTemplate(id)!.items.flatMap((entry, index) => (entry.k === 'part' ? [[index, ...entry.t]] : []));
    expect(parts('oyun')).toEqual([
      [0, 'I. Perde', 'Act I'],
      [4, 'II. Perde', 'Act II'],
      [8, 'III. Perde', 'Act III'],
    ]);
    expect(parts('siir')).toEqual([
      [0, 'I', 'I'],
      [4, 'II', 'II'],
      [8, 'III', 'III'],
    ]);
    expect(parts('ders-kitabi')).toEqual([
      [2, '1. Ünite', 'Unit 1'],
      [7, '2. Ünite', 'Unit 2'],
    ]);
  });

  it('finds a template by id and nothing for an unknown one', () => {
    expect(findTemplate('makale')?.name).toEqual(['Akademik makale', 'Academic article']);
    expect(findTemplate('yok')).toBeUndefined();
  });
});

describe('template notes', () => {
  it('are keyed by existing templates or samples, with texts fit for a guide comment', () => {
    const known = new Set([
      ...templates.map((template) => template.id),
      ...sampleBooks.map((sample) => `sample:${sample.id}`),
    ]);
    for (const [key, notes] of Object.entries(templateNotes)) {
      expect(known.has(key), key).toBe(true);
      for (const note of notes) {
        for (const text of note) expect(text.trim(), key).not.toBe('');
        for (const text of note.slice(2)) expect(text, key).not.toContain('--');
      }
    }
  });

  it.each([
    [
      'roman-uc-perde',
      'Characters',
      'For each character: what they want, why, and what stands in the way. Note how they speak more than how they look.',
    ],
    [
      'makale',
      'Research question',
      'The single question the article answers, and the hypothesis. Return to it while writing every section.',
    ],
  ])('%s keeps the fixed English text of its note %s', (id, title, text) => {
    expect(templateNotes[id].find((note) => note[1] === title)?.[3]).toBe(text);
  });

  it('gives roman-yedi-merhale its six notes in order', () => {
    expect(templateNotes['roman-yedi-merhale'].map((note) => note[0])).toEqual([
      'Yolcu',
      'Dert',
      'Karakterler',
      'Mekânlar',
      'Simgeler',
      'Zaman çizelgesi',
    ]);
  });
});
