// A book as an EPUB 3 publication: the OCF container with the package
// document, the navigation document, one XHTML page per section, a small style
// sheet and the cover. Every page is written in XML syntax from the section's
// HTML, and the manifest declares what each page holds (MathML, a video played
// from the web), so that reading systems and shops accept the file.
import { strToU8 } from 'fflate';
import { htmlLangTag, isRtlBookLanguage } from '../../i18n';
import { getMedia, type Book } from '../../store';
import { misnestedBlock } from './inlineTags';
import { buildSections, exportLanguage } from './sections';
import { pageTurns } from '../nextTask';
import { sectionHtml } from './sectionHtml';
import { fragmentToXhtml, parseHtml, pictureSources, type PackedPicture } from './xhtml';
import { isWellFormedXml, xmlSafe, xmlText } from './xmlText';
import { zipInSlices, type ZipEntry } from './zipInSlices';

const xmlDeclaration = '<?xml version="1.0" encoding="UTF-8"?>\n';

const containerXml =
  '<?xml version="1.0"?>\n' +
  '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' +
  '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>' +
  '</container>\n';

// No direction rule for right-to-left books: EPUB style sheets may not set
// `direction` (epubcheck refuses the file); every page carries dir="rtl" and
// the spine the right-to-left progression instead. The alignment classes
// carry the column alignment of Markdown tables.
const styleSheet =
  'body{font-family:serif;line-height:1.6}h1,h2,h3{line-height:1.25}blockquote{margin-left:1em;font-style:italic}' +
  '.align-left{text-align:left}.align-right{text-align:right}.align-center{text-align:center}';

const filled = (text: string) => xmlSafe(text).trim() !== '';

/** A cover picture as it goes into the container. */
export interface EpubCover {
  ext: 'jpg' | 'png';
  type: string;
  bytes: Uint8Array;
}

/** One page of the spine and its line in the navigation. */
interface PageEntry {
  id: string;
  href: string;
  navTitle: string;
  properties: string[];
}

/** An XHTML page of the publication; `body` is XHTML already, the title plain text. */
export function xhtmlPage(title: string, body: string, lang = 'tr'): string {
  const tag = htmlLangTag(lang);
  const dir = isRtlBookLanguage(lang) ? 'rtl' : 'ltr';
  return (
    xmlDeclaration +
    `<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="${tag}" xml:lang="${tag}" dir="${dir}">\n` +
    `<head>\n<meta charset="utf-8"/>\n<title>${xmlText(title)}</title>\n<link rel="stylesheet" href="style.css"/>\n</head>\n` +
    `<body>\n${body}\n</body>\n</html>\n`
  );
}

async function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Uint8Array(await blob.arrayBuffer());
}

/** Decodes a picture and encodes it again in a type every reading system shows; null when the encoder gives nothing. */
async function reencode(
  picture: Blob,
  type: 'image/jpeg' | 'image/png',
  quality?: number,
): Promise<Blob | null> {
  const bitmap = await createImageBitmap(picture);
  try {
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext('2d')?.drawImage(bitmap, 0, 0);
    return await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, type, quality));
  } finally {
    bitmap.close();
  }
}

/** The book's cover for the container, JPEG and PNG as stored and any other picture as a JPEG; none without one. */
export async function epubCover(book: Book): Promise<EpubCover | null> {
  if (!book.cover) return null;
  const picture = await getMedia(book.cover.id);
  if (!picture) return null;
  const type = picture.type || book.cover.type;
  if (/^image\/(jpeg|png)$/.test(type)) {
    return { ext: type === 'image/png' ? 'png' : 'jpg', type, bytes: await blobBytes(picture) };
  }
  const jpeg = await reencode(picture, 'image/jpeg', 0.9);
  if (!jpeg) throw new Error('cover');
  return { ext: 'jpg', type: 'image/jpeg', bytes: await blobBytes(jpeg) };
}

// Pictures that EPUB reading systems must all show; others are converted to PNG.
const corePictures: Record<string, string> = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif' };

/** The bytes and type of an inline picture address, or null when it holds no readable data. */
function dataAddressPicture(src: string): Blob | null {
  const parts = /^data:(image\/[\w.+-]+)((?:;[^,]*)?),(.*)$/is.exec(src);
  if (!parts) return null;
  try {
    const payload = /;base64/i.test(parts[2])
      ? Uint8Array.from(atob(parts[3].replace(/\s+/g, '')), (c) => c.charCodeAt(0))
      : strToU8(decodeURIComponent(parts[3]));
    return new Blob([payload], { type: parts[1].toLowerCase() });
  } catch {
    return null;
  }
}

/** Packs a picture held in the text itself; null when it cannot be read or converted. */
async function packPicture(src: string, id: string): Promise<PackedPicture | null> {
  const blob = dataAddressPicture(src);
  if (!blob) return null;
  try {
    const known = corePictures[blob.type];
    const picture = known ? blob : await reencode(blob, 'image/png');
    if (!picture) return null;
    const ext = known ?? 'png';
    return {
      id,
      href: `images/${id}.${ext}`,
      type: known ? blob.type : 'image/png',
      bytes: await blobBytes(picture),
    };
  } catch {
    return null;
  }
}

function utcSeconds(date: Date): string {
  return date.toISOString().replace(/\.\d+Z$/, 'Z');
}

function packageDocument(
  book: Book,
  title: string,
  author: string,
  lang: string,
  rtl: boolean,
  cover: EpubCover | null,
  manifest: string[],
  spine: string[],
): string {
  const tag = htmlLangTag(lang);
  return (
    xmlDeclaration +
    '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">\n' +
    '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">\n' +
    `<dc:identifier id="id">urn:uuid:${xmlText(book.id)}</dc:identifier>\n` +
    `<dc:title>${xmlText(title)}</dc:title>\n` +
    `<dc:creator>${author === '' ? '—' : xmlText(author)}</dc:creator>\n` +
    `<dc:language>${tag}</dc:language>\n` +
    (cover ? '<meta name="cover" content="cover-image"/>\n' : '') +
    `<meta property="dcterms:modified">${utcSeconds(new Date())}</meta>\n` +
    '</metadata>\n' +
    `<manifest>\n${manifest.join('\n')}\n</manifest>\n` +
    `<spine${rtl ? ' page-progression-direction="rtl"' : ''}>\n${spine.join('\n')}\n</spine>\n` +
    '</package>\n'
  );
}

function manifestItem(id: string, href: string, type: string, properties: string[] = []): string {
  const props = properties.length > 0 ? ` properties="${properties.join(' ')}"` : '';
  return `<item id="${id}" href="${href}" media-type="${type}"${props}/>`;
}

/** The EPUB container of a book (after the notes mode was applied). */
export async function toEpub(book: Book): Promise<Uint8Array> {
  const cover = await epubCover(book);
  const sections = buildSections(book).filter((section) => section.md.trim() !== '');
  const lang = exportLanguage(book);
  const rtl = isRtlBookLanguage(lang);
  // Titles, the creator, headings and navigation entries may not be empty in a
  // valid publication; a title that is blank once cleaned for XML reads "—",
  // as an empty author already does.
  const title = filled(book.title) ? book.title : '—';
  const author = filled(book.author) ? book.author : '';

  const entries: ZipEntry[] = [
    ['mimetype', strToU8('application/epub+zip'), { level: 0 }],
    ['META-INF/container.xml', strToU8(containerXml)],
    ['OEBPS/style.css', strToU8(styleSheet)],
  ];
  const add = (name: string, data: Uint8Array | string) =>
    entries.push([name, typeof data === 'string' ? strToU8(data) : data]);
  // Converted and packed piece by piece, handing the page back between pieces.
  const pace = pageTurns();
  const pages: PageEntry[] = [];
  const pictureItems: string[] = [];
  const pictures = new Map<string, PackedPicture | null>();
  const remoteItems = new Map<string, string>();

  for (const [index, section] of sections.entries()) {
    const number = index + 1;
    const fragment = parseHtml(await sectionHtml(section.md, pace));
    // A page that reading systems and shops would refuse fails the export
    // rather than being handed over as a finished book.
    if (misnestedBlock(fragment)) throw new Error(`structure: ${section.title}`);
    const added: PackedPicture[] = [];
    for (const src of pictureSources(fragment)) {
      if (pictures.has(src) || !/^data:/i.test(src)) continue;
      const packed = await packPicture(src, `img${pictures.size + 1}`);
      pictures.set(src, packed);
      if (packed) added.push(packed);
    }
    const body = fragmentToXhtml(fragment, (src) => pictures.get(src) ?? undefined);
    const href = `s${String(number).padStart(3, '0')}.xhtml`;
    const sectionTitle = filled(section.title) ? section.title : '';
    const page = xhtmlPage(sectionTitle || title, body.xml, lang);
    if (!isWellFormedXml(page)) throw new Error(`structure: ${section.title}`);
    add(`OEBPS/${href}`, page);
    const properties = [
      ...(body.mathml ? ['mathml'] : []),
      ...(body.svg ? ['svg'] : []),
      ...(body.remote.length > 0 ? ['remote-resources'] : []),
    ];
    for (const media of body.remote) {
      if (!remoteItems.has(media.src)) {
        remoteItems.set(media.src, manifestItem(`r${remoteItems.size + 1}`, xmlText(media.src), media.type));
      }
    }
    pages.push({ id: `s${number}`, href, navTitle: sectionTitle || String(number), properties });
    for (const picture of added) {
      add(`OEBPS/${picture.href}`, picture.bytes);
      pictureItems.push(manifestItem(picture.id, picture.href, picture.type));
    }
    await pace();
  }

  // A publication needs at least one page in its spine and one entry in its
  // navigation; a book with nothing to show gets a title page.
  if (pages.length === 0) {
    const byline = author === '' ? '' : `<p>${xmlText(author)}</p>`;
    add('OEBPS/title.xhtml', xhtmlPage(title, `<h1>${xmlText(title)}</h1>${byline}`, lang));
    pages.push({ id: 'title', href: 'title.xhtml', navTitle: title, properties: [] });
  }

  if (cover) {
    add(`OEBPS/cover.${cover.ext}`, cover.bytes);
    const img = `<img src="cover.${cover.ext}" alt="${xmlText(title)}" style="max-width:100%;height:auto"/>`;
    add('OEBPS/cover.xhtml', xhtmlPage(title, `<div style="text-align:center">${img}</div>`, lang));
  }

  const navList = pages
    .map((page) => `<li><a href="${page.href}">${xmlText(page.navTitle)}</a></li>`)
    .join('\n');
  const nav = `<nav epub:type="toc"><h1>${xmlText(title)}</h1>\n<ol>\n${navList}\n</ol></nav>`;
  add('OEBPS/nav.xhtml', xhtmlPage(title, nav, lang));

  const manifest = [
    manifestItem('nav', 'nav.xhtml', 'application/xhtml+xml', ['nav']),
    manifestItem('css', 'style.css', 'text/css'),
    ...(cover
      ? [
          manifestItem('cover-image', `cover.${cover.ext}`, cover.type, ['cover-image']),
          manifestItem('cover', 'cover.xhtml', 'application/xhtml+xml'),
        ]
      : []),
    ...pages.map((page) => manifestItem(page.id, page.href, 'application/xhtml+xml', page.properties)),
    ...pictureItems,
    ...remoteItems.values(),
  ];
  const spine = [...(cover ? ['cover'] : []), ...pages.map((page) => page.id)].map(
    (id) => `<itemref idref="${id}"/>`,
  );
  add('OEBPS/content.opf', packageDocument(book, title, author, lang, rtl, cover, manifest, spine));

  return zipInSlices(entries, pace);
}
