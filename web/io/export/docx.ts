// A book as a Word document: the smallest WordprocessingML package that Word,
// LibreOffice and pandoc open (five parts, five paragraph styles, one A4
// section). It keeps what a manuscript needs (title page, headings with page
// breaks, quotations, bold and italic) and writes all other Markdown as text.
import { strToU8, zipSync } from 'fflate';
import { isRtlBookLanguage } from '../../i18n';
import type { Book } from '../../store';
import { nextTask, pageTurns } from '../nextTask';
import { buildSections, exportLanguage } from './sections';
import { xmlText } from './xmlText';

const xmlDeclaration = '<?xml version="1.0" encoding="UTF-8"?>\n';
const mainNamespace = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const relationshipType = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';

const contentTypes =
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
  '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>' +
  '</Types>';

function relationships(type: string, target: string): string {
  return (
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    `<Relationship Id="rId1" Type="${relationshipType}/${type}" Target="${target}"/>` +
    '</Relationships>'
  );
}

function headingStyle(id: string, name: string, size: number): string {
  return (
    `<w:style w:type="paragraph" w:styleId="${id}"><w:name w:val="${name}"/>` +
    '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/>' +
    `<w:rPr><w:b/><w:sz w:val="${size}"/></w:rPr></w:style>`
  );
}

const styles =
  `<w:styles xmlns:w="${mainNamespace}">` +
  '<w:docDefaults>' +
  '<w:rPrDefault><w:rPr><w:rFonts w:ascii="Georgia" w:hAnsi="Georgia"/><w:sz w:val="24"/></w:rPr></w:rPrDefault>' +
  '<w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="360" w:lineRule="auto"/></w:pPr></w:pPrDefault>' +
  '</w:docDefaults>' +
  '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>' +
  headingStyle('Title', 'Title', 48) +
  headingStyle('Heading1', 'heading 1', 36) +
  headingStyle('Heading2', 'heading 2', 30) +
  headingStyle('Heading3', 'heading 3', 26) +
  '</w:styles>';

// A4 portrait with one-inch margins. The header, footer and gutter distances
// are required attributes of the margins element; Word's own defaults.
const sectionProperties =
  '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>' +
  '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/>' +
  '</w:sectPr>';

interface Paragraph {
  text: string;
  style?: string;
  pageBreak?: boolean;
  quote?: boolean;
  /** Written as one plain run, its asterisks untouched. */
  literal?: boolean;
}

const runPattern = /(\*\*[^*]+\*\*|\*[^*]+\*)/;

function plainRun(text: string, rtl: boolean): string {
  return `<w:r><w:rPr>${rtl ? '<w:rtl/>' : ''}</w:rPr><w:t xml:space="preserve">${xmlText(text)}</w:t></w:r>`;
}

/** The runs of one paragraph: '**bold**' and '*italic*' spans become formatted runs, all else plain text. */
export function docxRuns(text: string, rtl: boolean): string {
  let runs = '';
  for (const piece of text.split(runPattern)) {
    if (piece === '') continue;
    const bold = piece.length > 4 && piece.startsWith('**') && piece.endsWith('**');
    const italic = !bold && piece.length > 2 && piece.startsWith('*') && piece.endsWith('*');
    const content = bold ? piece.slice(2, -2) : italic ? piece.slice(1, -1) : piece;
    let properties = '';
    if (bold) properties += rtl ? '<w:b/><w:bCs/>' : '<w:b/>';
    if (italic) properties += rtl ? '<w:i/><w:iCs/>' : '<w:i/>';
    if (rtl) properties += '<w:rtl/>';
    runs += `<w:r><w:rPr>${properties}</w:rPr><w:t xml:space="preserve">${xmlText(content)}</w:t></w:r>`;
  }
  return runs;
}

function paragraphXml(paragraph: Paragraph, rtl: boolean): string {
  let properties = '';
  if (paragraph.style) properties += `<w:pStyle w:val="${paragraph.style}"/>`;
  if (paragraph.pageBreak) properties += '<w:pageBreakBefore/>';
  if (rtl) properties += '<w:bidi/>';
  if (paragraph.quote) properties += '<w:ind w:left="720"/>';
  const runs = paragraph.literal ? plainRun(paragraph.text, rtl) : docxRuns(paragraph.text, rtl);
  return `<w:p><w:pPr>${properties}</w:pPr>${runs}</w:p>`;
}

const headingLine = /^(#{1,3})\s+(.*)$/;
// The scene break between scenes: read as emphasis it would come out as " *".
const sceneBreak = /^\*(?: *\*){2,}$/;

/** The paragraphs of one section's Markdown, block by block. */
function sectionParagraphs(md: string, part: boolean): Paragraph[] {
  const paragraphs: Paragraph[] = [];
  for (const block of md.split(/\n{2,}/)) {
    const lines = block.split('\n');
    const heading = headingLine.exec(lines[0]);
    if (heading) {
      const level = heading[1].length;
      paragraphs.push({ text: heading[2], style: `Heading${level}`, pageBreak: part || level === 1 });
      // Text typed on the lines right under a heading is kept as a paragraph of its own.
      const rest = lines.slice(1);
      if (rest.join('').trim() !== '') paragraphs.push({ text: rest.join(' ') });
    } else if (sceneBreak.test(block.trim())) {
      paragraphs.push({ text: block.trim(), literal: true });
    } else if (lines[0].startsWith('>')) {
      paragraphs.push({ text: lines.map((line) => line.replace(/^>\s?/, '')).join(' '), quote: true });
    } else if (block.trim() !== '') {
      paragraphs.push({ text: lines.join(' ') });
    }
  }
  return paragraphs;
}

/**
 * The document part's XML in pieces: the opening with the title page, one
 * piece per export section, then the closing. Joined, they are the whole part;
 * taken one at a time, a long book can be written in slices.
 */
function* documentXmlPieces(book: Book): Generator<string> {
  const rtl = isRtlBookLanguage(exportLanguage(book));
  const write = (paragraphs: Paragraph[]) =>
    paragraphs.map((paragraph) => paragraphXml(paragraph, rtl)).join('');
  const titlePage: Paragraph[] = [{ text: book.title, style: 'Title' }];
  if (book.author !== '') titlePage.push({ text: book.author });
  yield `<w:document xmlns:w="${mainNamespace}"><w:body>${write(titlePage)}`;
  for (const section of buildSections(book)) yield write(sectionParagraphs(section.md, section.part));
  yield `${sectionProperties}</w:body></w:document>`;
}

/** The package around an encoded document part, every part in its archive order. */
function packDocx(documentPart: Uint8Array): Uint8Array {
  const files: Record<string, Uint8Array> = {};
  const parts: [name: string, xml: string][] = [
    ['[Content_Types].xml', contentTypes],
    ['_rels/.rels', relationships('officeDocument', 'word/document.xml')],
    ['word/_rels/document.xml.rels', relationships('styles', 'styles.xml')],
    ['word/styles.xml', styles],
  ];
  for (const [name, xml] of parts) files[name] = strToU8(xmlDeclaration + xml);
  files['word/document.xml'] = documentPart;
  return zipSync(files);
}

/** The DOCX package of a book (after the notes mode was applied). */
export function toDocx(book: Book): Uint8Array {
  return packDocx(strToU8(xmlDeclaration + [...documentXmlPieces(book)].join('')));
}

/**
 * The same package as `toDocx`, written section by section with the page
 * handed back between slices, so a long book never freezes the page. Each
 * piece ends between paragraphs, so encoding the pieces one by one gives the
 * bytes of the whole.
 */
export async function toDocxInSlices(book: Book): Promise<Uint8Array> {
  const turn = pageTurns();
  const encoded = [strToU8(xmlDeclaration)];
  for (const piece of documentXmlPieces(book)) {
    encoded.push(strToU8(piece));
    await turn();
  }
  const documentPart = new Uint8Array(encoded.reduce((sum, bytes) => sum + bytes.length, 0));
  let at = 0;
  for (const bytes of encoded) {
    documentPart.set(bytes, at);
    at += bytes.length;
  }
  // Deflating the document part is the largest single step: it gets a task to itself.
  await nextTask();
  return packDocx(documentPart);
}
