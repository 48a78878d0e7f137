// @vitest-environment jsdom
// Decoding and re-encoding covers needs a real engine; that and the validity
// of whole publications (epubcheck) are covered by the end-to-end test.
import 'fake-indexeddb/auto';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { pixelPng } from '../../e2e/fixtures/writersBooks';
import type { Book } from '../../store';
import { book, chapter } from './booksForTest';
import { toEpub, xhtmlPage } from './epub';

function xml(text: string): Document {
  const doc = new DOMParser().parseFromString(text, 'application/xml');
  expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
  return doc;
}

async function open(b: Book) {
  const bytes = await toEpub(b);
  const files = unzipSync(bytes);
  const text = (name: string) => strFromU8(files[name]);
  const opf = xml(text('OEBPS/content.opf'));
  const items = [...opf.getElementsByTagName('item')].map((item) => ({
    id: item.getAttribute('id'),
    href: item.getAttribute('href'),
    type: item.getAttribute('media-type'),
    properties: item.getAttribute('properties'),
  }));
  const spine = [...opf.getElementsByTagName('itemref')].map((ref) => ref.getAttribute('idref'));
  const nav = [...xml(text('OEBPS/nav.xhtml')).getElementsByTagName('a')].map((a) => [
    a.getAttribute('href'),
    a.textContent,
  ]);
  return { bytes, files, names: Object.keys(files), text, opf, items, spine, nav };
}

describe('toEpub', () => {
  it('writes "mimetype" first and stored, then the parts in their order', async () => {
    const epub = await open(book([chapter('# One\n\nText'), chapter('# Two\n\nMore')]));
    const header = epub.bytes.subarray(0, 58);
    const view = new DataView(header.buffer, header.byteOffset);
    expect(view.getUint32(0, true)).toBe(0x04034b50);
    expect(view.getUint16(8, true)).toBe(0); // stored, not deflated
    expect(strFromU8(header.subarray(30, 58))).toBe('mimetypeapplication/epub+zip');
    expect(epub.names).toEqual([
      'mimetype',
      'META-INF/container.xml',
      'OEBPS/style.css',
      'OEBPS/s001.xhtml',
      'OEBPS/s002.xhtml',
      'OEBPS/nav.xhtml',
      'OEBPS/content.opf',
    ]);
    expect(epub.spine).toEqual(['s1', 's2']);
    expect(epub.nav).toEqual([
      ['s001.xhtml', 'One'],
      ['s002.xhtml', 'Two'],
    ]);
    expect(epub.opf.getElementsByTagName('meta')).toHaveLength(1); // no cover metadata
  });

  it('skips blank sections without a gap in the numbering and names untitled ones by number', async () => {
    const epub = await open(
      book([
        chapter('<!-- guide -->\n'),
        chapter('# \n\nText under an empty heading'),
        chapter('# Three\n\nx'),
      ]),
    );
    expect(epub.nav).toEqual([
      ['s001.xhtml', '1'],
      ['s002.xhtml', 'Three'],
    ]);
    expect(xml(epub.text('OEBPS/s001.xhtml')).querySelector('title')?.textContent).toBe('T');
  });

  it('carries the language, direction and page progression of a right-to-left book', async () => {
    const epub = await open(book([chapter('# فصل\n\nنص')], { lang: 'ar' }));
    for (const name of ['OEBPS/s001.xhtml', 'OEBPS/nav.xhtml']) {
      const html = xml(epub.text(name)).documentElement;
      expect([html.getAttribute('dir'), html.getAttribute('lang'), html.getAttribute('xml:lang')]).toEqual([
        'rtl',
        'ar',
        'ar',
      ]);
    }
    expect(epub.opf.querySelector('spine')?.getAttribute('page-progression-direction')).toBe('rtl');
    expect(epub.text('OEBPS/style.css')).not.toContain('direction');
    const ltr = await open(book([chapter('x')]));
    expect(ltr.opf.querySelector('spine')?.hasAttribute('page-progression-direction')).toBe(false);
  });

  it('keeps the identifier across exports, stamps each with its time and writes "—" for no author', async () => {
    const b = book([chapter('x')], { author: '' });
    const [first, second] = [await open(b), await open(b)];
    const get = (epub: typeof first, tag: string) => epub.opf.getElementsByTagName(tag)[0].textContent;
    expect(get(first, 'dc:identifier')).toBe(`urn:uuid:${b.id}`);
    expect(get(second, 'dc:identifier')).toBe(get(first, 'dc:identifier'));
    expect(get(first, 'dc:creator')).toBe('—');
    expect(first.opf.querySelector('meta[property="dcterms:modified"]')?.textContent).toMatch(
      /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/,
    );
  });

  it('gives a book with nothing to show a title page in the spine and the navigation', async () => {
    const epub = await open(book([chapter('<!-- only a guide -->')]));
    expect(epub.spine).toEqual(['title']);
    expect(epub.nav).toEqual([['title.xhtml', 'T']]);
    expect(epub.text('OEBPS/title.xhtml')).toContain('<h1>T</h1><p>A</p>');
  });

  it('declares MathML and remote video, packs inline pictures and links remote ones', async () => {
    const body = [
      '# Media',
      'A formula $x^2$.',
      '![clip](https://example.com/clip.mp4)',
      `![dot](data:image/png;base64,${pixelPng})`,
      '![far](https://example.com/far.png)',
      '![talk](https://youtu.be/dQw4w9WgXcQ)',
      'plain',
    ].join('\n\n');
    const epub = await open(book([chapter(body), chapter('# Plain\n\nText')]));
    expect(epub.items.find((item) => item.id === 's1')?.properties).toBe('mathml remote-resources');
    expect(epub.items.find((item) => item.id === 's2')?.properties).toBeNull();
    expect(epub.items).toContainEqual({
      id: 'img1',
      href: 'images/img1.png',
      type: 'image/png',
      properties: null,
    });
    expect(epub.items).toContainEqual({
      id: 'r1',
      href: 'https://example.com/clip.mp4',
      type: 'video/mp4',
      properties: null,
    });
    expect(epub.files['OEBPS/images/img1.png']).toEqual(
      Uint8Array.from(atob(pixelPng), (c) => c.charCodeAt(0)),
    );
    const page = xml(epub.text('OEBPS/s001.xhtml'));
    expect(page.querySelector('math')?.namespaceURI).toBe('http://www.w3.org/1998/Math/MathML');
    expect(page.querySelector('img')?.getAttribute('src')).toBe('images/img1.png');
    expect([...page.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.textContent])).toEqual([
      ['https://example.com/far.png', 'far'],
      ['https://youtu.be/dQw4w9WgXcQ', 'talk'],
    ]);
  });

  it('writes every page in XML syntax, whatever the chapter holds', async () => {
    const body = [
      '# Odd\fone',
      'A line  \nbreak, a&nbsp;space and <b>raw</b> <center>html</center>.',
      '---',
      '- [x] done\n- [ ] open',
      '| a | b |\n|:-:|--:|\n| 1 | 2 |',
      '[relative](other.md) and [mail](mailto:a@b.c) <span id="x">one</span><span id="x">two</span>',
      'control \u0001 and \uFFFF characters',
    ].join('\n\n');
    const epub = await open(book([chapter(body)], { title: 'Bad\u0002 <title>' }));
    for (const name of epub.names.filter((n) => n.endsWith('.xhtml') || n.endsWith('.opf')))
      xml(epub.text(name));
    const page = epub.text('OEBPS/s001.xhtml');
    expect(page).toContain('<br/>');
    expect(page).toContain('<hr/>');
    expect(page).toContain('a\u00a0space');
    expect(page).toContain('<div>html</div>');
    expect(page).toContain('<th class="align-center">a</th>');
    expect(page).toContain('<a>relative</a>');
    expect(page).toContain('<a href="mailto:a@b.c">mail</a>');
    expect(page).not.toContain(' id=');
    expect(page).toMatch(/<input [^>]*type="checkbox"\/>/);
    expect(page).toContain('<title>Odd one</title>');
    expect(epub.opf.getElementsByTagName('dc:title')[0].textContent).toBe('Bad  <title>');
  });

  it('names a book, its creator and its sections even when their titles are blank once cleaned', async () => {
    const epub = await open(book([chapter('# \u0001\n\ntext')], { title: '\u0002 ', author: '\u0003' }));
    const get = (tag: string) => epub.opf.getElementsByTagName(tag)[0].textContent;
    expect([get('dc:title'), get('dc:creator')]).toEqual(['—', '—']);
    expect(epub.nav).toEqual([['s001.xhtml', '1']]);
    expect(xml(epub.text('OEBPS/s001.xhtml')).querySelector('title')?.textContent).toBe('—');
  });

  it('declares drawings and drops what XHTML pages may not carry', async () => {
    const body = [
      '<svg width="4" height="4"><a xlink:href="https://x.y">link<circle r="1"/></a></svg>',
      '<table border="1" width="9"><tr><td bgcolor="red" valign="top">c</td></tr></table> <font color="red" size="3">f</font>',
    ].join('\n\n');
    const epub = await open(book([chapter(body)]));
    expect(epub.items.find((item) => item.id === 's1')?.properties).toBe('svg');
    const page = epub.text('OEBPS/s001.xhtml');
    expect(page).toContain(
      '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><circle r="1"/></svg>',
    );
    expect(page).toContain('<table><tbody><tr><td>c</td></tr></tbody></table>');
    expect(page).toContain('<span>f</span>');
  });
});

describe('xhtmlPage', () => {
  it.each([
    ['tr', 'tr', 'ltr'],
    ['ota', 'ota-Arab', 'rtl'],
    ['ku', 'ku-Latn', 'ltr'],
  ])('%s', (lang, tag, dir) => {
    const page = xml(xhtmlPage('A & B', '<p>x</p>', lang));
    const html = page.documentElement;
    expect(html.namespaceURI).toBe('http://www.w3.org/1999/xhtml');
    expect([html.getAttribute('lang'), html.getAttribute('xml:lang'), html.getAttribute('dir')]).toEqual([
      tag,
      tag,
      dir,
    ]);
    expect(page.querySelector('title')?.textContent).toBe('A & B');
    expect(page.doctype).toBeNull();
  });
});
