// @vitest-environment jsdom
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import type { BookItem } from '../../store';
import { book, chapter } from './booksForTest';
import { docxRuns, toDocx, toDocxInSlices } from './docx';

const W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';

function parse(xml: string): Document {
  const doc = new DOMParser().parseFromString(xml, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  return doc;
}

/** Each run as its text and the names of its properties, e.g. ['big', 'b'] or ['x', 'b bCs rtl']. */
function runs(xml: string): [string, string][] {
  const doc = parse(`<w:p xmlns:w="${W}">${xml}</w:p>`);
  return [...doc.getElementsByTagNameNS(W, 'r')].map((run) => [
    run.getElementsByTagNameNS(W, 't')[0].textContent ?? '',
    [...run.getElementsByTagNameNS(W, 'rPr')[0].children].map((child) => child.localName).join(' '),
  ]);
}

describe('docxRuns', () => {
  it.each<[string, string, boolean, [string, string][]]>([
    [
      'bold and italic',
      'Hello **big** *world*',
      false,
      [
        ['Hello ', ''],
        ['big', 'b'],
        [' ', ''],
        ['world', 'i'],
      ],
    ],
    [
      'triple marks',
      '***x***',
      false,
      [
        ['*', ''],
        ['x', 'b'],
        ['*', ''],
      ],
    ],
    // Nesting is not parsed: the split takes the shortest spans it finds.
    [
      'nested',
      '**bold *it* bold**',
      false,
      [
        ['*', ''],
        ['bold ', 'i'],
        ['it', ''],
        [' bold', 'i'],
        ['*', ''],
      ],
    ],
    ['unclosed bold', '**open', false, [['**open', '']]],
    [
      'unclosed italic after bold',
      '**a** *b',
      false,
      [
        ['a', 'b'],
        [' *b', ''],
      ],
    ],
    ['four asterisks read as italic', '****', false, [['**', 'i']]],
    [
      'right-to-left',
      'نص **عريض** *مائل*',
      true,
      [
        ['نص ', 'rtl'],
        ['عريض', 'b bCs rtl'],
        [' ', 'rtl'],
        ['مائل', 'i iCs rtl'],
      ],
    ],
    ['escaped markup', 'a < b & "c"', false, [['a < b & "c"', '']]],
    ['characters XML forbids', 'page\fbreak\u0001x\uD800y\uFFFEz', false, [['page break xyz', '']]],
  ])('%s', (_, text, rtl, expected) => {
    expect(runs(docxRuns(text, rtl))).toEqual(expected);
  });

  it('writes no run for an empty paragraph', () => {
    expect(docxRuns('', false)).toBe('');
  });
});

interface ParagraphView {
  style: string;
  pageBreak: boolean;
  bidi: boolean;
  indent: string;
  text: string;
  runs: number;
  rtlRuns: number;
}

function paragraphs(bytes: Uint8Array): ParagraphView[] {
  const doc = parse(strFromU8(unzipSync(bytes)['word/document.xml']));
  return [...doc.getElementsByTagNameNS(W, 'p')].map((p) => {
    const pPr = p.getElementsByTagNameNS(W, 'pPr')[0];
    const child = (name: string) => pPr.getElementsByTagNameNS(W, name)[0];
    const runList = [...p.getElementsByTagNameNS(W, 'r')];
    return {
      style: child('pStyle')?.getAttributeNS(W, 'val') ?? '',
      pageBreak: Boolean(child('pageBreakBefore')),
      bidi: Boolean(child('bidi')),
      indent: child('ind')?.getAttributeNS(W, 'left') ?? '',
      text: p.textContent ?? '',
      runs: runList.length,
      rtlRuns: runList.filter((run) => run.getElementsByTagNameNS(W, 'rtl').length > 0).length,
    };
  });
}

const summary = (list: ParagraphView[]) => list.map((p) => [p.style, p.pageBreak, p.text]);

describe('toDocx', () => {
  it('packs the five parts in order, each an XML document', () => {
    const files = unzipSync(toDocx(book([chapter('# One\n\nText')])));
    expect(Object.keys(files)).toEqual([
      '[Content_Types].xml',
      '_rels/.rels',
      'word/_rels/document.xml.rels',
      'word/styles.xml',
      'word/document.xml',
    ]);
    for (const data of Object.values(files)) {
      const xml = strFromU8(data);
      expect(xml.startsWith('<?xml version="1.0" encoding="UTF-8"?>')).toBe(true);
      parse(xml);
    }
    const styles = parse(strFromU8(files['word/styles.xml']));
    const ids = [...styles.getElementsByTagNameNS(W, 'style')].map((s) => s.getAttributeNS(W, 'styleId'));
    expect(ids).toEqual(['Normal', 'Title', 'Heading1', 'Heading2', 'Heading3']);
  });

  it('writes title page, headings with page breaks and formatted runs', () => {
    const list = paragraphs(toDocx(book([chapter('# One\n\nHello **big** *world*')])));
    expect(summary(list)).toEqual([
      ['Title', false, 'T'],
      ['', false, 'A'],
      ['Heading1', true, 'One'],
      ['', false, 'Hello big world'],
    ]);
    expect(list[3].runs).toBe(4);
  });

  it.each<[string, string, [string, boolean, string][]]>([
    ['second-level heading', '## Scene', [['Heading2', false, 'Scene']]],
    ['fourth-level heading stays text', '#### Deep', [['', false, '#### Deep']]],
    ['quotation', '> a\n> b', [['', false, 'a b']]],
    [
      'blank lines write nothing',
      'a\n\n\n\n\nb',
      [
        ['', false, 'a'],
        ['', false, 'b'],
      ],
    ],
    ['lines of a block join', 'one\ntwo', [['', false, 'one two']]],
    [
      'text right under a heading',
      '# H\nbelow',
      [
        ['Heading1', true, 'H'],
        ['', false, 'below'],
      ],
    ],
    [
      'scene break keeps its asterisks',
      'a\n\n* * *\n\nb',
      [
        ['', false, 'a'],
        ['', false, '* * *'],
        ['', false, 'b'],
      ],
    ],
  ])('%s', (_, body, expected) => {
    expect(summary(paragraphs(toDocx(book([chapter(body)]))).slice(2))).toEqual(expected);
  });

  it('indents a quotation by half an inch', () => {
    expect(paragraphs(toDocx(book([chapter('> quoted')])))[2].indent).toBe('720');
  });

  it('breaks the page before every part heading', () => {
    const part: BookItem = { ...chapter(''), kind: 'part', title: 'Part' };
    const list = paragraphs(toDocx(book([part, chapter('## Scene one')])));
    expect(summary(list).slice(2)).toEqual([
      ['Heading1', true, 'Part'],
      ['Heading2', false, 'Scene one'],
    ]);
  });

  it('marks every paragraph and run of a right-to-left book', () => {
    const list = paragraphs(toDocx(book([chapter('# فصل\n\nنص **عريض**')], { lang: 'ar' })));
    expect(list).toHaveLength(4);
    for (const p of list) {
      expect(p.bidi).toBe(true);
      expect(p.rtlRuns).toBe(p.runs);
    }
    expect(paragraphs(toDocx(book([chapter('text')])))[2].bidi).toBe(false);
  });

  it('leaves out the author paragraph when there is no author', () => {
    expect(summary(paragraphs(toDocx(book([chapter('x')], { author: '' }))))).toEqual([
      ['Title', false, 'T'],
      ['', false, 'x'],
    ]);
  });

  it('stays well-formed whatever characters the book holds', () => {
    const hostile = 'a\u0000b\u0008c\u000Bd\u000Ce\u001Ff\uDC00g\uFFFFh <&> "\'';
    const bytes = toDocx(book([chapter(`# ${hostile}\n\n${hostile}`)], { title: hostile, author: hostile }));
    const list = paragraphs(bytes);
    expect(list.map((p) => p.text)).toEqual(Array(4).fill('a b c d e fgh <&> "\''));
  });
});

describe('toDocxInSlices', () => {
  const part: BookItem = { ...chapter(''), kind: 'part', title: 'Birinci Kısım' };
  it.each([
    [
      'chapters, scenes and a part',
      () => book([chapter('# One\n\nText **bold**'), part, chapter('## Scene\n\n> q')]),
    ],
    ['astral and hostile characters', () => book([chapter('# 😀 a\uD83D\n\n\uDE00 𝄞 <&>'), chapter('x😀')])],
    [
      'a right-to-left book',
      () => book([chapter('# فصل\n\nنص **عريض**'), chapter('# ثاني')], { lang: 'ar' }),
    ],
    ['an empty book without author', () => book([], { author: '' })],
  ])('writes the very bytes of the whole-book writer: %s', async (_, make) => {
    // Both archives carry the time of writing: it is held still so they can be compared whole.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 0, 2, 3, 4, 6));
    try {
      const written = make();
      expect(await toDocxInSlices(written)).toEqual(toDocx(written));
    } finally {
      vi.useRealTimers();
    }
  });
});
