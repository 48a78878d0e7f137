// Section HTML rewritten as the XHTML an EPUB page must hold. The HTML that
// marked and DOMPurify give is parsed once and written out again in XML
// syntax: void elements closed, named entities gone (a non-breaking space
// becomes the character itself), characters that XML forbids dropped. Along
// the way it enforces what a valid publication allows: no remote pictures
// (a picture held in the text itself is packed into the book, any other
// becomes a link with its alternative text), remote video only as a declared
// remote resource, and no links to files or anchors that are not in the book.
import { voidElements } from './inlineTags';
import { xmlSafe } from './xmlText';

const htmlNamespace = 'http://www.w3.org/1999/xhtml';
const mathNamespace = 'http://www.w3.org/1998/Math/MathML';
const svgNamespace = 'http://www.w3.org/2000/svg';

// Elements that HTML still parses but that an EPUB page may not contain.
const obsoleteElements: Record<string, string> = {
  acronym: 'abbr',
  big: 'span',
  blink: 'span',
  center: 'div',
  font: 'span',
  marquee: 'span',
  strike: 's',
  tt: 'code',
};
const droppedElements = new Set(['base', 'link', 'meta', 'script', 'style', 'template', 'title', 'noscript']);

// Presentational attributes that HTML parses but XHTML pages may not carry;
// the sizes stay on the elements that may have them.
const obsoleteAttributes = new Set([
  'background',
  'bgcolor',
  'border',
  'cellpadding',
  'cellspacing',
  'clear',
  'color',
  'face',
  'frame',
  'hspace',
  'nowrap',
  'rules',
  'valign',
  'vspace',
]);
const svgTextElements = new Set(['text', 'tspan', 'textPath', 'title', 'desc']);
const sizedElements = new Set(['img', 'video', 'canvas', 'input', 'select']);

const remoteAddress = /^https?:\/\//i;
const linkAddress = /^(https?:|mailto:|tel:)/i;
const attributeName = /^[A-Za-z_][A-Za-z0-9_.-]*$/;

/** A picture packed into the publication, under "OEBPS/" + `href`. */
export interface PackedPicture {
  id: string;
  href: string;
  type: string;
  bytes: Uint8Array;
}

/** A video or audio file that a page plays from the web. */
export interface RemoteMedia {
  src: string;
  type: string;
}

/** What one page needs beyond its text. */
export interface XhtmlBody {
  xml: string;
  /** The page holds MathML. */
  mathml: boolean;
  /** The page holds inline SVG. */
  svg: boolean;
  /** The files the page plays from the web; each must be declared in the manifest. */
  remote: RemoteMedia[];
}

const mediaTypes: Record<string, string> = {
  mp4: 'video/mp4',
  m4v: 'video/mp4',
  webm: 'video/webm',
  mov: 'video/quicktime',
  ogv: 'video/ogg',
  mp3: 'audio/mpeg',
  m4a: 'audio/mp4',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  wav: 'audio/wav',
};

function remoteMediaType(src: string, element: string): string {
  const ext = /\.([a-z0-9]+)(?:[?#]|$)/i.exec(src)?.[1].toLowerCase() ?? '';
  return mediaTypes[ext] ?? (element === 'audio' ? 'audio/mpeg' : 'video/mp4');
}

export type PictureLookup = (src: string) => PackedPicture | undefined;

function escapeText(text: string): string {
  return xmlSafe(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function escapeAttribute(text: string): string {
  return escapeText(text).replace(/"/g, '&quot;');
}

function mediaSources(player: Element): string[] {
  return [
    player.getAttribute('src') ?? '',
    ...[...player.querySelectorAll('source')].map((source) => source.getAttribute('src') ?? ''),
  ].filter((src) => src !== '');
}

/** Parses section HTML into a fragment of this document. */
export function parseHtml(html: string): DocumentFragment {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

/** The picture addresses that a fragment holds. */
export function pictureSources(fragment: DocumentFragment): string[] {
  return [...fragment.querySelectorAll('img')].map((img) => img.getAttribute('src') ?? '');
}

/** Writes a parsed fragment as XHTML; `picture` answers for the pictures packed into the book. */
export function fragmentToXhtml(fragment: DocumentFragment, picture: PictureLookup): XhtmlBody {
  const out: string[] = [];
  const page = { mathml: false, svg: false, remote: [] as RemoteMedia[] };
  // epubcheck warns, wrongly, about every style attribute on a page that plays
  // media from the web; there the writer's own inline styles are left out.
  const playsRemote = [...fragment.querySelectorAll('video, audio')].some((player) =>
    mediaSources(player).some((src) => remoteAddress.test(src)),
  );

  const attributes = (element: Element, skip: (name: string) => boolean): string => {
    let text = '';
    for (const attribute of element.attributes) {
      const name = attribute.name;
      // Namespaced and foreign attribute names would need declarations; ids from
      // raw HTML may repeat within a page, which XHTML does not allow.
      if (!attributeName.test(name) || name === 'xmlns' || name === 'id' || skip(name)) continue;
      text += ` ${name}="${escapeAttribute(attribute.value)}"`;
    }
    return text;
  };

  const writeChildren = (node: Node) => {
    for (const child of node.childNodes) write(child);
  };

  const writeForeign = (element: Element, namespace: string, root: boolean) => {
    const name = element.localName;
    let open = `<${name}${root ? ` xmlns="${namespace}"` : ''}${attributes(element, () => false)}`;
    if (element.childNodes.length === 0) {
      out.push(open + '/>');
      return;
    }
    open += '>';
    out.push(open);
    writeChildren(element);
    out.push(`</${name}>`);
  };

  const writePicture = (img: Element) => {
    const src = img.getAttribute('src') ?? '';
    const alt = img.getAttribute('alt') ?? '';
    const packed = picture(src);
    if (packed) {
      const rest = attributes(img, (name) => name === 'src' || name === 'alt' || name === 'srcset');
      out.push(`<img src="${escapeAttribute(packed.href)}" alt="${escapeAttribute(alt)}"${rest}/>`);
    } else if (remoteAddress.test(src)) {
      out.push(`<a href="${escapeAttribute(src)}">${escapeText(alt || src)}</a>`);
    } else if (alt !== '') {
      out.push(escapeText(alt));
    }
  };

  const write = (node: Node): void => {
    if (node.nodeType === Node.TEXT_NODE) {
      const parent = node.parentElement;
      // Inside a drawing, text belongs only in its text elements.
      if (parent?.namespaceURI === svgNamespace && !svgTextElements.has(parent.localName)) return;
      out.push(escapeText(node.nodeValue ?? ''));
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const element = node as Element;
    const namespace = element.namespaceURI;
    if (namespace === mathNamespace || namespace === svgNamespace) {
      if (namespace === mathNamespace) page.mathml = true;
      else page.svg = true;
      // A link inside a drawing needs a title of its own to be accessible; its drawing stays, the link goes.
      if (namespace === svgNamespace && element.localName === 'a') return writeChildren(element);
      const parentNamespace = element.parentElement?.namespaceURI ?? htmlNamespace;
      writeForeign(element, namespace, parentNamespace !== namespace);
      return;
    }
    if (namespace !== htmlNamespace) return;
    let name = element.localName;
    if (droppedElements.has(name)) return;
    name = obsoleteElements[name] ?? name;
    if (name === 'img') return writePicture(element);
    if (name === 'video' || name === 'audio') {
      const sources = mediaSources(element);
      // Only a player of a web address can work inside a publication; one of a
      // blob or data address from the writing session has nothing to play.
      if (sources.length === 0 || !sources.every((src) => remoteAddress.test(src))) return;
      for (const src of sources) page.remote.push({ src, type: remoteMediaType(src, name) });
    }
    const href = element.getAttribute('href') ?? '';
    // Table alignment is an attribute in HTML but a style in XHTML; a class of
    // the style sheet carries it, for the same reason as above.
    const align =
      name === 'td' || name === 'th'
        ? /^(left|right|center)$/.exec(element.getAttribute('align') ?? '')
        : null;
    const skip = (attribute: string) =>
      attribute === 'srcset' ||
      attribute === 'poster' ||
      attribute === 'align' ||
      obsoleteAttributes.has(attribute) ||
      ((attribute === 'width' || attribute === 'height' || attribute === 'size') &&
        !sizedElements.has(name)) ||
      (attribute === 'class' && align !== null) ||
      (attribute === 'style' && playsRemote) ||
      (attribute === 'href' && name === 'a' && !linkAddress.test(href));
    const open = `<${name}${attributes(element, skip)}${align ? ` class="align-${align[1]}"` : ''}`;
    if (voidElements.has(name)) {
      out.push(open + '/>');
      return;
    }
    out.push(open + '>');
    writeChildren(element);
    out.push(`</${name}>`);
  };

  writeChildren(fragment);
  return { xml: out.join(''), ...page };
}
