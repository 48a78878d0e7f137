import { EntryTooLarge, readZipEntry } from './zipEntry';

/** The most a document part (and the style part beside it) may hold unpacked. */
export const DOCUMENT_LIMIT = 5_242_880;

const WORD_NAMESPACE = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main';
const HEADING_STYLE = /^Heading[1-6]$/i;
/** Word's built-in names of the heading styles, whatever id a localised Word gave them. */
const HEADING_NAME = /^heading [1-6]$/i;
const DECLARATION = /<!(DOCTYPE|ENTITY)/i;

function localName(element: Element): string {
  return element.localName.toLowerCase();
}

function wordValue(element: Element | undefined): string {
  if (!element) return '';
  return element.getAttributeNS(WORD_NAMESPACE, 'val') ?? element.getAttribute('w:val') ?? '';
}

/** Parses one XML part; `undefined` when it declares a document type or entity or is not XML. */
function parsePart(bytes: Uint8Array): Document | undefined {
  const text = new TextDecoder().decode(bytes);
  // Declarations are refused before parsing: no entity is ever expanded, however it is spelled.
  if (DECLARATION.test(text)) return undefined;
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagNameNS('*', 'parsererror').length > 0) return undefined;
  return doc;
}

function descendants(root: ParentNode): Element[] {
  return Array.from(root.querySelectorAll('*'));
}

/**
 * The ids of the paragraph styles that are headings. Word names its ids after the interface
 * language it ran in (a Turkish Word writes "Balk1"), but the style part keeps the built-in name
 * "heading 1"; reading it lets such a document split at its headings too. A style part that is
 * missing, too large or not plain XML adds nothing: the document is still read by its ids.
 */
export function headingStyleIds(bytes: Uint8Array): Set<string> {
  const ids = new Set<string>();
  let styles: Uint8Array | undefined;
  try {
    styles = readZipEntry(bytes, 'word/styles.xml', DOCUMENT_LIMIT);
  } catch {
    return ids;
  }
  const doc = styles && parsePart(styles);
  if (!doc) return ids;
  for (const style of descendants(doc)) {
    if (localName(style) !== 'style') continue;
    const name = descendants(style).find((child) => localName(child) === 'name');
    if (!HEADING_NAME.test(wordValue(name).trim())) continue;
    const id = style.getAttributeNS(WORD_NAMESPACE, 'styleId') ?? style.getAttribute('w:styleId');
    if (id) ids.add(id);
  }
  return ids;
}

function paragraphText(paragraph: Element): string {
  let text = '';
  for (const node of descendants(paragraph)) {
    const name = localName(node);
    if (name === 't') text += node.textContent ?? '';
    else if (name === 'br') text += '\n';
    // A `tab` inside `tabs` is a tab stop of the paragraph's layout, not a tab in its text.
    else if (name === 'tab' && node.parentElement?.localName.toLowerCase() !== 'tabs') text += '\t';
  }
  return text;
}

/** The unpacked document part. Throws "document_limit" when it is missing or too large. */
export function unpackDocument(bytes: Uint8Array): Uint8Array {
  let documentPart: Uint8Array | undefined;
  try {
    documentPart = readZipEntry(bytes, 'word/document.xml', DOCUMENT_LIMIT);
  } catch (error) {
    if (error instanceof EntryTooLarge) throw new Error('document_limit', { cause: error });
    throw error;
  }
  if (!documentPart) throw new Error('document_limit');
  return documentPart;
}

/** The parsed document part. Throws "invalid_document" when it is not plain XML. */
export function parseDocument(documentPart: Uint8Array): Document {
  const doc = parsePart(documentPart);
  if (!doc) throw new Error('invalid_document');
  return doc;
}

/**
 * The document's paragraphs as Markdown, one at a time in document order; heading paragraphs (by
 * style id, or by an id that `headings` names) become first-level headings.
 */
export function* paragraphLines(doc: Document, headings: Set<string>): Generator<string> {
  for (const element of descendants(doc)) {
    if (localName(element) !== 'p') continue;
    const style = wordValue(descendants(element).find((child) => localName(child) === 'pstyle'));
    const text = paragraphText(element);
    yield HEADING_STYLE.test(style) || headings.has(style) ? '# ' + text : text;
  }
}

/** One entry per paragraph, joined by blank lines; heading paragraphs become first-level headings. */
function documentMarkdown(doc: Document, docxBytes: Uint8Array): string {
  return [...paragraphLines(doc, headingStyleIds(docxBytes))].join('\n\n');
}

/**
 * The Markdown of a Word document: one entry per paragraph, joined by blank lines, with heading
 * paragraphs as first-level headings. Throws "document_limit" when the document part is missing or
 * larger than the limit, "invalid_document" when it is not plain XML.
 */
export function docxToMarkdown(bytes: Uint8Array): string {
  return documentMarkdown(parseDocument(unpackDocument(bytes)), bytes);
}
