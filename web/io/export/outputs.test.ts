// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { Book, BookItem } from '../../store';
import { escapeXml } from './escapeXml';
import { boundFileName, exportFileName, exportSlug } from './exportSlug';
import { exportCss, htmlDocument, toHtmlBody } from './htmlDocument';
import { balanceInlineTags, misnestedBlock } from './inlineTags';
import { toMarkdown } from './markdown';
import { prepareForExport } from './prepareForExport';
import { sectionHtml } from './sectionHtml';
import { parseHtml } from './xhtml';

const chapter = (body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id: body,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
  ...extra,
});
const book = (items: BookItem[], extra: Partial<Book> = {}): Book => ({
  id: 'b',
  title: 'Deniz & <Fener>',
  author: '',
  created: 0,
  items,
  activeId: '',
  ...extra,
});

describe('exportSlug', () => {
  it.each([
    ['Şiir Kitabı', 'şiir-kitabı'],
    ['Hello, World!', 'hello-world'],
    ['Война и мир', 'kitap'],
    ['İz', 'i-z'],
    ['  ../../etc/passwd  ', 'etc-passwd'],
    ['', 'kitap'],
  ])('%j gives %j', (title, stem) => {
    expect(exportSlug(title)).toBe(stem);
  });
});

const bytes = (text: string) => new TextEncoder().encode(text).length;

describe('export file names', () => {
  // Whatever the title, the name fits the 255 bytes a file system takes, ends in its extension and
  // begins with as much of the title's stem as fits, cut after a whole letter.
  it.each([
    ['an ASCII title', 'Deniz Feneri', '.md'],
    ['a long ASCII title', 'Sea '.repeat(80), '.docx'],
    ['two-byte letters just over the bound', 'ş'.repeat(127), '.md'],
    ['two-byte letters over the bound', 'Ğ'.repeat(130), '.epub'],
    ['two-byte letters at the bound', 'ç'.repeat(126), '.md'],
    ['a long mixed title that cuts at a hyphen', 'Çağ '.repeat(70), '.html'],
    ['a right-to-left title', 'كتاب الرمل '.repeat(30), '.epub'],
    ['three-byte letters', '海の本'.repeat(40), '.docx'],
  ])('%s', (_, title, extension) => {
    const name = exportFileName(title, extension);
    const stem = exportSlug(title);
    expect(bytes(name)).toBeLessThanOrEqual(255);
    expect(name.endsWith(extension)).toBe(true);
    const kept = name.slice(0, -extension.length);
    expect(stem.startsWith(kept)).toBe(true);
    expect(kept).not.toMatch(/-$/);
    if (bytes(stem + extension) <= 255) expect(kept).toBe(stem);
    else expect(bytes(kept) + bytes(extension)).toBeGreaterThan(255 - 2 - 2);
  });

  it.each([
    ['three-byte letters', '語'.repeat(90), '.md', '語'],
    ['right-to-left letters with vowel signs', 'كَ'.repeat(70), '.epub', 'كَ'],
    ['letters under combining marks', 'e\u0301'.repeat(100), '.epub', 'e\u0301'],
    ['astral letters', '𝔸'.repeat(70), '.md', '𝔸'],
    ['emoji with a skin tone', '👍🏽'.repeat(40), '.md', '👍🏽'],
  ])('cuts a stem of %s after a whole character', (_, stem, extension, character) => {
    const name = boundFileName(stem, extension);
    expect(bytes(name)).toBeLessThanOrEqual(255);
    expect(name.endsWith(extension)).toBe(true);
    const kept = name.slice(0, -extension.length);
    expect(kept).toBe(character.repeat(Math.floor((255 - bytes(extension)) / bytes(character))));
  });
});

describe('escapeXml', () => {
  it('escapes the four characters in order and keeps apostrophes', () => {
    expect(escapeXml(`a&b <c> "d" it's &amp;`)).toBe("a&amp;b &lt;c&gt; &quot;d&quot; it's &amp;amp;");
  });
});

describe('prepareForExport', () => {
  it.each([
    ['a display formula over several lines', 'Before\n\n$$\na + b\n= c\n$$\n\nAfter', 'display="block"'],
    ['a display formula on one line', '$$x^2$$', 'display="block"'],
    ['an inline formula', 'the value $x$ grows', '<math'],
  ])('typesets %s as MathML behind a placeholder', async (_, md, mark) => {
    const prepared = await prepareForExport(md);
    expect(prepared.md).not.toContain('$');
    expect(prepared.md).toMatch(/@@QBMATH0@@/);
    const filled = prepared.fill(prepared.md);
    expect(filled).toContain(mark);
    expect(filled).not.toContain('class="katex-html"');
  });

  it.each(['costs $5 and $10', 'escaped \\$x$ stays', '$ x$ has a space'])('leaves %j alone', async (md) => {
    expect((await prepareForExport(md)).md).toBe(md);
  });

  it('numbers display formulas first, then inline ones, and fills unknown placeholders with nothing', async () => {
    const prepared = await prepareForExport('$a$ and $$b$$');
    expect(prepared.md).toBe('@@QBMATH1@@ and @@QBMATH0@@');
    expect(prepared.fill('@@QBMATH7@@!')).toBe('!');
  });

  it.each([
    [
      'a video file',
      '![clip](https://example.org/a"b.mp4)',
      '<video controls src="https://example.org/a%22b.mp4"></video>',
    ],
    [
      'a video file in angle brackets',
      '![](<https://example.org/v.webm?x=1>)',
      '<video controls src="https://example.org/v.webm?x=1"></video>',
    ],
    [
      'a YouTube page',
      '![Talk](https://www.youtube.com/watch?v=abcdefghijk)',
      '[Talk](https://www.youtube.com/watch?v=abcdefghijk)',
    ],
    [
      'a Vimeo page without alternative text',
      '![](https://vimeo.com/123)',
      '[https://vimeo.com/123](https://vimeo.com/123)',
    ],
    ['a picture', '![cover](https://example.org/c.png)', '![cover](https://example.org/c.png)'],
    ['a picture with a title', '![x](https://example.org/v.mp4 "t")', '![x](https://example.org/v.mp4 "t")'],
  ])('turns %s into the right Markdown', async (_, md, expected) => {
    expect((await prepareForExport(md)).md).toBe(expected);
  });
});

describe('sectionHtml', () => {
  it('sanitises the chapter HTML but keeps video controls and the MathML', async () => {
    const html = await sectionHtml(
      '# One\n\n<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n![v](https://e.org/v.mp4)\n\n$$x^2$$',
    );
    expect(html).toContain('<h1>One</h1>');
    expect(html).not.toMatch(/onerror|<script/);
    expect(html).toMatch(/<video (controls="?"? )?src="https:\/\/e\.org\/v\.mp4"( controls="?"?)?><\/video>/);
    expect(html).toMatch(/<math[^>]*display="block"/);
    expect(html).toContain('<annotation encoding="application/x-tex">x^2</annotation>');
  });

  // A formula the typesetter refuses would go in as its source after the
  // sanitiser ran: it must arrive as text, never as markup.
  it.each([
    ['$<img src=x onerror=alert(1)>$', '<img'],
    ['$a<b$', '<b'],
  ])('puts the untypeset formula %j in as text', async (tex) => {
    const { default: katex } = await import('katex');
    const original = katex.renderToString;
    katex.renderToString = () => {
      throw new Error('no typesetter');
    };
    try {
      const html = await sectionHtml(`before ${tex} after`);
      expect(html).toBe(`<p>before ${escapeXml(tex)} after</p>\n`);
      const parsed = new DOMParser().parseFromString(`<p>${html}</p>`, 'application/xml');
      expect(parsed.querySelector('parsererror')).toBeNull();
    } finally {
      katex.renderToString = original;
    }
  });
});

// Raw tags as writers leave them: each must end up closed inside its own block,
// so the parser never opens it again around the blocks that follow.
describe('unbalanced inline tags', () => {
  it.each([
    [
      'an <i> left open across paragraphs',
      'He said <i>hello\n\nNext paragraph.',
      '<p>He said <i>hello</i></p>\n<p>Next paragraph.</p>\n',
    ],
    ['a <b> left open in a heading', '# Title <b>bold\n\nText', '<h1>Title <b>bold</b></h1>\n<p>Text</p>\n'],
    [
      'a <span> left open in a list item',
      '- one <span>two\n- three',
      '<ul>\n<li>one <span>two</span></li>\n<li>three</li>\n</ul>\n',
    ],
    ['a stray </em>', 'plain </em> text\n\nmore', '<p>plain  text</p>\n<p>more</p>\n'],
    ['tags closed in the wrong order', '<b><i>x</b> y</i>\n\nz', '<p><b><i>x</i></b> y</p>\n<p>z</p>\n'],
    [
      'an <i> left open in a raw HTML block',
      '<div><i>a\n\nb</div>\n\nc',
      '<div><i>a</i><p>b</p></div>\n<p>c</p>\n',
    ],
  ])('closes %s inside its block', async (_, md, html) => {
    const out = await sectionHtml(md);
    expect(out).toBe(html);
    expect(misnestedBlock(parseHtml(out))).toBeNull();
  });

  it('leaves balanced tags, comments, attribute values and raw text alone', () => {
    const html =
      '<p><a title="a>b" href="x"><i>i</i></a><!-- <b> --></p><pre><code>&lt;b&gt;</code></pre><textarea><i></textarea>';
    expect(balanceInlineTags(html)).toBe(html);
  });

  it.each([
    ['<i><p>x</p></i>', 'P'],
    ['<span><div>x</div></span>', 'DIV'],
    ['<h2><a href="x"><ul><li>x</li></ul></a></h2>', 'UL'],
    ['<div><a href="x"><p>x</p></a></div>', null],
    ['<ruby>漢<rt>kan</rt></ruby><table><tbody><tr><td><p>x</p></td></tr></tbody></table>', null],
  ])('misnestedBlock(%j) is %j', (html, name) => {
    expect(misnestedBlock(parseHtml(html))?.tagName ?? null).toBe(name);
  });
});

describe('toMarkdown and toHtmlBody', () => {
  const items = [
    chapter('# One\n\n<!-- guide -->\n\nText with $$x^2$$.  \n'),
    chapter('# Two', { level: 2 }),
    chapter('# Gone', { trashed: 1 }),
  ];

  it('writes Markdown without an author line when there is none, TeX kept, guides gone', () => {
    expect(toMarkdown(book(items))).toBe(
      '# Deniz & <Fener>\n\n# One\n\nText with $$x^2$$.\n\n* * *\n\n# Two\n',
    );
  });

  it('writes the author in italics between title and text', () => {
    expect(toMarkdown(book([chapter('Hi')], { author: 'Ada' }))).toBe('# Deniz & <Fener>\n\n*Ada*\n\nHi\n');
  });

  it.each([
    ['', '<h1>Deniz &amp; &lt;Fener&gt;</h1>\n<section>'],
    ['A & "B"', '<h1>Deniz &amp; &lt;Fener&gt;</h1>\n<p><em>A &amp; &quot;B&quot;</em></p>\n<section>'],
  ])('heads the HTML body with the escaped title and author %j', async (author, head) => {
    const html = await toHtmlBody(book(items, { author }));
    expect(html.startsWith(head)).toBe(true);
    expect(html.match(/<section>/g)).toHaveLength(1);
    expect(html).toContain('<hr>');
  });
});

describe('htmlDocument', () => {
  it.each([
    [undefined, 'tr', 'ltr'],
    ['ar', 'ar', 'rtl'],
    ['ota', 'ota-Arab', 'rtl'],
    ['ku', 'ku-Latn', 'ltr'],
  ])('a book in %s gets lang %s and dir %s', async (lang, tag, dir) => {
    const html = await htmlDocument(book([chapter('# Bir')], { lang }));
    expect(html.startsWith(`<!doctype html>\n<html lang="${tag}" dir="${dir}">`)).toBe(true);
    expect(html).toContain(`<style>${exportCss}</style>`);
    expect(html).toContain('<title>Deniz &amp; &lt;Fener&gt;</title>');
    expect(html).toContain('<meta charset="utf-8">');
  });
});
