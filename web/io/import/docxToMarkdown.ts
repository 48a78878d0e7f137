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

/** An XML part's text; `undefined` when it declares a document type or entity. */
function partText(bytes: Uint8Array): string | undefined {
  const text = new TextDecoder().decode(bytes);
  // Declarations are refused before parsing: no entity is ever expanded, however it is spelled.
  return DECLARATION.test(text) ? undefined : text;
}

/** Parses XML text; `undefined` when it is not XML. */
function parseText(text: string): Document | undefined {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  if (doc.getElementsByTagNameNS('*', 'parsererror').length > 0) return undefined;
  return doc;
}

/** Parses one XML part; `undefined` when it declares a document type or entity or is not XML. */
function parsePart(bytes: Uint8Array): Document | undefined {
  const text = partText(bytes);
  return text === undefined ? undefined : parseText(text);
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

/** Characters of the document part given to the XML parser at a time, when it can be cut. */
export const PARSE_PIECE = 65_536;

/** A document part cut between the top-level elements of its body. */
interface BodyOutline {
  /** Everything up to and including the body's start tag. */
  head: string;
  /** The body's content, in runs of whole top-level elements. */
  runs: string[];
  /** The body's end tag and everything after it. */
  tail: string;
  /** How many elements come before the body in the root. */
  bodyIndex: number;
}

/** The end of the markup that starts at `at` (a `<`), or -1 when it never ends. */
function markupEnd(text: string, at: number): number {
  const closedBy = (open: string, close: string) => {
    const found = text.indexOf(close, at + open.length);
    return found < 0 ? -1 : found + close.length;
  };
  if (text.startsWith('<!--', at)) return closedBy('<!--', '-->');
  if (text.startsWith('<![CDATA[', at)) return closedBy('<![CDATA[', ']]>');
  if (text.startsWith('<?', at)) return closedBy('<?', '?>');
  // A tag: it ends at the first '>' outside a quoted attribute value.
  let quote = '';
  for (let i = at + 1; i < text.length; i++) {
    const c = text[i];
    if (quote !== '') {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") quote = c;
    else if (c === '>') return i + 1;
  }
  return -1;
}

/**
 * Where the body of a document part can be cut into runs of about `piece` characters, each of whole
 * top-level elements; null when the part is not one root holding a body, or is too short to cut.
 * Wrapped in the part's own head and tail, every run is a document of its own with the same
 * namespaces, and the whole part is well-formed exactly when every such document is.
 */
function bodyOutline(text: string, piece: number): BodyOutline | null {
  let depth = 0;
  let bodyStart = -1;
  let bodyEnd = -1;
  let bodyIndex = 0;
  const cuts: number[] = [];
  for (let at = text.indexOf('<'); at >= 0;) {
    const end = markupEnd(text, at);
    if (end <= at) return null;
    const next = text[at + 1];
    if (next === '!' && !text.startsWith('<!--', at) && !text.startsWith('<![CDATA[', at)) return null;
    if (next === '/') {
      depth -= 1;
      if (depth < 0) return null;
      if (depth === 1 && bodyStart >= 0 && bodyEnd < 0) bodyEnd = at;
    } else if (next !== '!' && next !== '?') {
      const selfClosing = text[end - 2] === '/';
      if (depth === 1 && bodyStart < 0) {
        const name = /^[^\s/>]+/.exec(text.slice(at + 1, at + 200))?.[0] ?? '';
        if (!selfClosing && name.slice(name.indexOf(':') + 1) === 'body') bodyStart = end;
        else bodyIndex += 1;
      }
      if (!selfClosing) depth += 1;
    }
    // Between two top-level elements of the body.
    if (depth === 2 && bodyStart >= 0 && bodyStart !== end && bodyEnd < 0) {
      if (end - (cuts.at(-1) ?? bodyStart) >= piece) cuts.push(end);
    }
    at = text.indexOf('<', end);
  }
  if (depth !== 0 || bodyStart < 0 || bodyEnd < 0) return null;
  if (cuts.length > 0 && cuts.at(-1)! >= bodyEnd) cuts.pop();
  if (cuts.length === 0) return null;
  const bounds = [bodyStart, ...cuts, bodyEnd];
  return {
    head: text.slice(0, bodyStart),
    runs: bounds.slice(1).map((to, i) => text.slice(bounds[i], to)),
    tail: text.slice(bodyEnd),
    bodyIndex,
  };
}

/**
 * Every element of the document part in document order, as `querySelectorAll('*')` of the parsed
 * part gives them, parsed a run of the body at a time with `pause` between runs: the engine's XML
 * parser cannot run off the page's thread, and a novel's part in one go holds the page for a tenth
 * of a second or more. The root and the body come from the first run and hold only its share of
 * the content; every element inside the body is whole. Throws "invalid_document" when the part is
 * not plain XML.
 */
export async function documentElements(
  documentPart: Uint8Array,
  pause: () => Promise<void>,
  piece = PARSE_PIECE,
): Promise<Element[]> {
  const text = partText(documentPart);
  if (text === undefined) throw new Error('invalid_document');
  const outline = bodyOutline(text, piece);
  if (!outline) {
    const doc = parseText(text);
    if (!doc) throw new Error('invalid_document');
    return descendants(doc);
  }
  const elements: Element[] = [];
  const { head, runs, tail, bodyIndex } = outline;
  for (const [index, run] of runs.entries()) {
    const doc = parseText(head + run + tail);
    const body = doc?.documentElement.children[bodyIndex];
    if (!doc || !body) throw new Error('invalid_document');
    const all = descendants(doc);
    const bodyAt = all.indexOf(body);
    const inner = descendants(body);
    // The root and what comes before the body once, from the first run; what follows it once, from the last.
    const from = index === 0 ? 0 : bodyAt + 1;
    const to = index === runs.length - 1 ? all.length : bodyAt + 1 + inner.length;
    for (let i = from; i < to; i++) elements.push(all[i]);
    await pause();
  }
  return elements;
}

/**
 * The document's paragraphs as Markdown, one at a time in document order; heading paragraphs (by
 * style id, or by an id that `headings` names) become first-level headings. `elements` are all the
 * document's elements in document order.
 */
export function* paragraphLines(elements: Iterable<Element>, headings: Set<string>): Generator<string> {
  for (const element of elements) {
    if (localName(element) !== 'p') continue;
    const style = wordValue(descendants(element).find((child) => localName(child) === 'pstyle'));
    const text = paragraphText(element);
    yield HEADING_STYLE.test(style) || headings.has(style) ? '# ' + text : text;
  }
}

/** One entry per paragraph, joined by blank lines; heading paragraphs become first-level headings. */
function documentMarkdown(doc: Document, docxBytes: Uint8Array): string {
  return [...paragraphLines(descendants(doc), headingStyleIds(docxBytes))].join('\n\n');
}

/**
 * The Markdown of a Word document: one entry per paragraph, joined by blank lines, with heading
 * paragraphs as first-level headings. Throws "document_limit" when the document part is missing or
 * larger than the limit, "invalid_document" when it is not plain XML.
 */
export function docxToMarkdown(bytes: Uint8Array): string {
  return documentMarkdown(parseDocument(unpackDocument(bytes)), bytes);
}
