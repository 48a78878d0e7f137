// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { strToU8, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { docxToMarkdown } from './docxToMarkdown';
import { readImportFile } from './readImportFile';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';

function file(content: BlobPart, name: string): File {
  return new File([content], name);
}

function paragraph(text: string, style?: string): string {
  const props = style ? `<w:pPr><w:pStyle w:val="${style}"/></w:pPr>` : '';
  return `<w:p>${props}<w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
}

function documentXml(body: string): string {
  return `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document ${W}><w:body>${body}</w:body></w:document>`;
}

function docx(body: string, extra: Record<string, string> = {}): Uint8Array {
  const entries: Record<string, Uint8Array> = { 'word/document.xml': strToU8(documentXml(body)) };
  for (const [name, text] of Object.entries(extra)) entries[name] = strToU8(text);
  return zipSync(entries);
}

/** A one-entry archive whose directory claims the entry unpacks to `declared` bytes. */
function lyingArchive(unpacked: Uint8Array, declared: number): Uint8Array {
  const zip = zipSync({ 'word/document.xml': unpacked }, { level: 9 });
  const data = new DataView(zip.buffer);
  for (let at = zip.length - 22; at >= 0; at--) {
    if (data.getUint32(at, true) === 0x06054b50) {
      const directory = data.getUint32(at + 16, true);
      data.setUint32(directory + 24, declared, true);
      data.setUint32(14 + 4 + 4, declared, true); // the local header's copy
      return zip;
    }
  }
  throw new Error('no directory');
}

const fixtures = join(fileURLToPath(import.meta.url), '..', 'fixtures');
const fixture = (name: string) => new Uint8Array(readFileSync(join(fixtures, name)));

describe('readImportFile: chapters of a text file', () => {
  it.each([
    {
      name: 'text before the first heading, levels 1 to 3',
      text: 'Intro\n\n# One\ntext\n## Two\n### Sub\nmore',
      chunks: ['Intro\n\n', '# One\ntext\n', '## Two\n### Sub\nmore'],
    },
    { name: 'CR LF and lone CR become LF', text: '# A\r\nx\r\n# B\ry', chunks: ['# A\nx\n', '# B\ny'] },
    { name: 'no heading: one chapter', text: 'just words\nand more', chunks: ['just words\nand more'] },
    { name: 'a "#" line followed by text starts a piece', text: 'a\n#\nb', chunks: ['a\n', '#\nb'] },
    { name: 'blank pieces are dropped', text: '\n\n# A\n\n# B', chunks: ['# A\n\n', '# B'] },
    {
      name: 'hashtags and deeper headings stay inside',
      text: '#tag\n#### deep\nx',
      chunks: ['#tag\n#### deep\nx'],
    },
    {
      name: 'characters XML forbids come in as text',
      text: 'page\fbreak \u0001 here',
      chunks: ['page\fbreak \u0001 here'],
    },
  ])('$name', async ({ text, chunks }) => {
    const result = await readImportFile(file(text, 'book.md'));
    expect(result.chunks).toEqual(chunks);
    expect(result.chunks.join('')).toBe(text.replace(/\r\n?/g, '\n').replace(/^\n+/, ''));
  });

  it.each([
    ['Notes.MD', 'Notes'],
    ['part.one.md', 'part.one'],
    ['draft.TXT', 'draft'],
  ])('%s is taken with the title %s', async (name, title) => {
    expect((await readImportFile(file('# x', name))).title).toBe(title);
  });

  it('reads UTF-16 text with a byte-order mark and drops the mark', async () => {
    const units = new Uint16Array([0xfeff, ...Array.from('Şiir', (c) => c.charCodeAt(0))]);
    expect((await readImportFile(file(units, 'poem.txt'))).chunks).toEqual(['Şiir']);
  });

  it('accepts exactly 10 MiB and refuses one byte more', async () => {
    await expect(readImportFile(file('a'.repeat(10_485_760), 'big.txt'))).resolves.toBeTruthy();
    await expect(readImportFile(file('a'.repeat(10_485_761), 'big.txt'))).rejects.toThrow('file_limit');
  });
});

describe('readImportFile: refused files', () => {
  it.each([
    { name: 'README', content: '# x', code: 'unsupported_format' },
    { name: 'book.pdf', content: '%PDF-1.7', code: 'unsupported_format' },
    { name: 'empty.md', content: '', code: 'empty_document' },
    { name: 'blank.txt', content: ' \n\t\n  ', code: 'empty_document' },
    { name: 'latin1.txt', content: new Uint8Array([0x63, 0x61, 0x66, 0xe9]), code: 'invalid_text' },
    { name: 'empty.docx', content: '', code: 'not a ZIP archive' },
    {
      name: 'program.docx',
      content: new Uint8Array([0x4d, 0x5a, 0x90, 0, 3, 0, 0, 0]),
      code: 'not a ZIP archive',
    },
    { name: 'other.docx', content: zipSync({ 'word/other.xml': strToU8('<a/>') }), code: 'document_limit' },
  ])('$name is refused ($code)', async ({ name, content, code }) => {
    await expect(readImportFile(file(content, name))).rejects.toThrow(code);
  });
});

describe('docxToMarkdown', () => {
  it.each([
    { style: 'Heading1', heading: true },
    { style: 'heading2', heading: true },
    { style: 'Heading6', heading: true },
    { style: 'Heading7', heading: false },
    { style: 'Title', heading: false },
  ])('style id $style makes a heading: $heading', ({ style, heading }) => {
    const md = docxToMarkdown(docx(paragraph('Name', style) + paragraph('body')));
    expect(md).toBe(heading ? '# Name\n\nbody' : 'Name\n\nbody');
  });

  it('keeps line breaks and tabs inside a paragraph, but not tab stops, deleted text or field codes', () => {
    const body =
      '<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="709"/></w:tabs></w:pPr>' +
      '<w:r><w:t>one</w:t><w:br/><w:t>two</w:t><w:tab/><w:t>three</w:t></w:r>' +
      '<w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r></w:p>' +
      '<w:p/>' +
      paragraph('after an empty paragraph');
    expect(docxToMarkdown(docx(body))).toBe('one\ntwo\tthree\n\n\n\nafter an empty paragraph');
  });

  it('recognises headings by their built-in names when the ids are localised', () => {
    const styles =
      `<w:styles ${W}><w:style w:type="paragraph" w:styleId="Balk1"><w:name w:val="heading 1"/></w:style>` +
      `<w:style w:type="paragraph" w:styleId="Balk9"><w:name w:val="heading 9"/></w:style></w:styles>`;
    const md = docxToMarkdown(
      docx(paragraph('Bir', 'Balk1') + paragraph('x', 'Balk9'), { 'word/styles.xml': styles }),
    );
    expect(md).toBe('# Bir\n\nx');
  });

  it('ignores a style part with a declaration instead of parsing it', () => {
    const styles = `<!DOCTYPE x [<!ENTITY e "heading 1">]><w:styles ${W}><w:style w:styleId="S"><w:name w:val="&e;"/></w:style></w:styles>`;
    expect(docxToMarkdown(docx(paragraph('a', 'S'), { 'word/styles.xml': styles }))).toBe('a');
  });

  it.each([
    ['an entity declaration', `<!ENTITY x "boom">`],
    ['a document type in lower case', `<!doctype w:document>`],
    ['malformed XML', `<w:p><w:r>`],
  ])('refuses %s as invalid', (_, prefix) => {
    const bytes = zipSync({ 'word/document.xml': strToU8(prefix + documentXml(paragraph('x'))) });
    expect(() => docxToMarkdown(bytes)).toThrow('invalid_document');
  });

  it('refuses a document part that declares more than 5 MiB', () => {
    const bytes = lyingArchive(strToU8(documentXml(paragraph('x'))), 5_242_881);
    expect(() => docxToMarkdown(bytes)).toThrow('document_limit');
  });

  it('refuses a zip bomb that lies about its size while it inflates', () => {
    // 16 MiB of spaces packs into about 16 KiB; the directory claims 100 bytes.
    const bomb = lyingArchive(new Uint8Array(16 * 1024 * 1024).fill(0x20), 100);
    expect(bomb.length).toBeLessThan(200_000);
    expect(() => docxToMarkdown(bomb)).toThrow('document_limit');
  });

  it('reads an entry that is stored without compression', () => {
    const bytes = zipSync({ 'word/document.xml': [strToU8(documentXml(paragraph('plain'))), { level: 0 }] });
    expect(docxToMarkdown(bytes)).toBe('plain');
  });

  it('rejects a damaged deflate stream', () => {
    const bytes = zipSync({ 'word/document.xml': strToU8(documentXml(paragraph('x'))) });
    const data = 30 + 'word/document.xml'.length;
    bytes.fill(0xff, data, data + 16);
    expect(() => docxToMarkdown(bytes)).toThrow();
  });
});

describe('real Word documents', () => {
  // Each maker's file splits at its headings; the heading of level 3 becomes a chapter of its own,
  // lists and tables come in as their paragraphs' text.
  const expected = [
    'Opening words before any heading.',
    '# First Chapter',
    'A line\nbroken inside its paragraph, with bold and italic runs.',
    'one item',
    'another item',
    '# Second Chapter',
    '# A smaller heading',
  ];

  it.each(['pandoc.docx', 'libreoffice.docx', 'localised-headings.docx'])('%s', async (name) => {
    const result = await readImportFile(file(fixture(name), name));
    expect(result.chunks).toHaveLength(4);
    const text = result.chunks.join('');
    let from = 0;
    for (const piece of expected) {
      const at = text.indexOf(piece, from);
      expect(at, piece).toBeGreaterThanOrEqual(from);
      from = at + piece.length;
    }
    expect(text).toMatch(/Name[\s\S]*Age[\s\S]*Ada[\s\S]*36[\s\S]*Last paragraph\./);
    expect(result.chunks[3]).toMatch(/^# A smaller heading/);
  });
});
