// Raw HTML in a chapter is the writer's own and often unbalanced: an <i> opened
// and never closed, a </em> with nothing to close. Left to the HTML parser, an
// inline element still open when its paragraph ends is opened again around the
// next blocks ("<i><p>…</p></i>"), which no valid XHTML page or HTML document
// may hold. Here every inline element is closed inside the block it was opened
// in, and a closing tag that closes nothing is dropped, as a browser would.

// Phrasing elements: they may hold only text and other phrasing elements.
const inlineElements = new Set([
  'a',
  'abbr',
  'acronym',
  'b',
  'bdi',
  'bdo',
  'big',
  'cite',
  'code',
  'data',
  'del',
  'dfn',
  'em',
  'font',
  'i',
  'ins',
  'kbd',
  'label',
  'mark',
  'q',
  'rp',
  'rt',
  'ruby',
  's',
  'samp',
  'small',
  'span',
  'strike',
  'strong',
  'sub',
  'sup',
  'time',
  'tt',
  'u',
  'var',
]);

// Blocks: an element of this kind never stands inside a paragraph, a heading
// or a phrasing element.
const blockElements = new Set([
  'address',
  'article',
  'aside',
  'blockquote',
  'caption',
  'center',
  'colgroup',
  'dd',
  'details',
  'dialog',
  'dir',
  'div',
  'dl',
  'dt',
  'fieldset',
  'figcaption',
  'figure',
  'footer',
  'form',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'header',
  'hgroup',
  'hr',
  'legend',
  'li',
  'listing',
  'main',
  'menu',
  'nav',
  'ol',
  'p',
  'pre',
  'section',
  'summary',
  'table',
  'tbody',
  'td',
  'tfoot',
  'th',
  'thead',
  'tr',
  'ul',
]);

/** Elements that HTML never gives content or a closing tag. */
export const voidElements: ReadonlySet<string> = new Set([
  'area',
  'base',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'param',
  'source',
  'track',
  'wbr',
]);

// Their content is text to the HTML parser (or a world of its own, for
// drawings and formulas): tags inside are passed on untouched.
const opaqueElements = new Set([
  'script',
  'style',
  'textarea',
  'title',
  'xmp',
  'iframe',
  'noembed',
  'noframes',
  'noscript',
  'svg',
  'math',
]);

// A comment, or a start or end tag whose attribute values may hold ">".
const markup = /<!--[\s\S]*?-->|<(\/?)([a-zA-Z][a-zA-Z0-9-]*)(?:"[^"]*"|'[^']*'|[^'">])*>/g;

/** Section HTML with every inline element closed inside its own block and stray closing tags dropped. */
export function balanceInlineTags(html: string): string {
  const open: string[] = [];
  let out = '';
  let last = 0;
  const closeTo = (depth: number) => {
    while (open.length > depth) out += `</${open.pop()}>`;
  };
  markup.lastIndex = 0;
  for (let match = markup.exec(html); match; match = markup.exec(html)) {
    const [tag, slash, rawName] = match;
    out += html.slice(last, match.index);
    last = markup.lastIndex;
    if (rawName === undefined) {
      out += tag;
      continue;
    }
    const name = rawName.toLowerCase();
    if (slash === '') {
      if (blockElements.has(name)) {
        // A block never opens inside an inline element.
        let depth = open.length;
        while (depth > 0 && inlineElements.has(open[depth - 1])) depth--;
        closeTo(depth);
      }
      out += tag;
      // "<i/>" opens an element in HTML like "<i>" does.
      if (voidElements.has(name)) continue;
      if (opaqueElements.has(name)) {
        const end = new RegExp(`</${name}\\s*>`, 'gi');
        end.lastIndex = last;
        const found = end.exec(html);
        const stop = found ? end.lastIndex : html.length;
        out += html.slice(last, stop);
        last = stop;
        markup.lastIndex = stop;
        continue;
      }
      open.push(name);
      continue;
    }
    // An inline closing tag looks only within its own block; a block's closes
    // whatever is still open inside it.
    let at = open.length - 1;
    while (at >= 0 && open[at] !== name && (!inlineElements.has(name) || inlineElements.has(open[at]))) at--;
    if (at < 0 || open[at] !== name) continue;
    closeTo(at + 1);
    open.pop();
    out += `</${name}>`;
  }
  out += html.slice(last);
  let depth = open.length;
  while (depth > 0 && inlineElements.has(open[depth - 1])) depth--;
  // Inline elements open at the very end close there; open blocks the parser closes alike.
  const tail = open.slice(depth).reverse();
  return out + tail.map((name) => `</${name}>`).join('');
}

/** The first element that holds a block although phrasing content only is allowed there, or null. */
export function misnestedBlock(root: ParentNode): Element | null {
  for (const element of root.querySelectorAll('*')) {
    const name = element.localName;
    if (!blockElements.has(name) || element.namespaceURI !== xhtml) continue;
    for (let parent = element.parentElement; parent; parent = parent.parentElement) {
      if (parent.namespaceURI !== xhtml) break;
      const outer = parent.localName;
      if (outer === 'p' || /^h[1-6]$/.test(outer) || (inlineElements.has(outer) && !transparent.has(outer)))
        return element;
    }
  }
  return null;
}

const xhtml = 'http://www.w3.org/1999/xhtml';
// Elements whose content model is their parent's, so a block inside them is allowed where they stand.
const transparent = new Set(['a', 'ins', 'del']);
