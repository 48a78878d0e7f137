// @vitest-environment jsdom
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { strToU8 } from 'fflate';
import { describe, expect, it } from 'vitest';
import { documentElements, parseDocument, unpackDocument } from './docxToMarkdown';

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const p = (text: string) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
const part = (body: string, before = '', after = '') =>
  `<?xml version="1.0" encoding="UTF-8"?>\n<w:document ${W}>${before}<w:body>${body}</w:body>${after}</w:document>`;

const fixtures = join(fileURLToPath(import.meta.url), '..', 'fixtures');
const fixturePart = (name: string) =>
  new TextDecoder().decode(unpackDocument(new Uint8Array(readFileSync(join(fixtures, name)))));

/**
 * Each element as its name, its attributes and its own text, so two lists can be compared. The root
 * and its children (the body among them) are the containers each run is parsed in: their own text
 * is left out, as they hold only their run's share of it.
 */
const describeElements = (elements: Element[]) =>
  elements.map((element) => {
    const attributes = [...element.attributes].map((a) => `${a.name}=${a.value}`).join(' ');
    const container = element.parentElement?.parentElement == null;
    const text = container
      ? ''
      : [...element.childNodes]
          .filter((node) => node.nodeType !== 1)
          .map((node) => node.textContent)
          .join('');
    return `${element.namespaceURI} ${element.tagName} [${attributes}] ${text}`;
  });

const noPause = async () => {};

describe('documentElements', () => {
  // Cut into runs of very few characters, a part must give exactly the elements of one parse.
  it.each([
    ['paragraphs', part(p('one') + p('two') + p('three'))],
    [
      'a table holding paragraphs',
      part(`<w:tbl><w:tr><w:tc>${p('cell')}</w:tc></w:tr></w:tbl>${p('after')}`),
    ],
    [
      'comments and CDATA with markup in them',
      part(`<!-- <w:p> > -->${p('a')}<![CDATA[</w:p><x>]]>${p('b')}`),
    ],
    [
      'attribute values holding > and />',
      part(`<w:p w:x='c/>' w:rsidR="a>b"><w:r><w:t>t</w:t></w:r></w:p>${p('u')}`),
    ],
    [
      'self-closing elements and a processing instruction',
      part(`<w:bookmarkStart/>${p('a')}<?pi x?><w:sectPr/>`),
    ],
    [
      'elements before and after the body',
      part(p('in') + p('in2'), `<w:background w:color="FFF"/>${p('before')}`, p('after')),
    ],
    [
      'a default namespace',
      part(p('a') + p('b'))
        .replaceAll('w:', '')
        .replace('xmlns:w=', 'xmlns='),
    ],
    ['the pandoc fixture', fixturePart('pandoc.docx')],
    ['the LibreOffice fixture', fixturePart('libreoffice.docx')],
    ['the localised-headings fixture', fixturePart('localised-headings.docx')],
  ])('%s', async (_, xml) => {
    const bytes = strToU8(xml);
    const whole = describeElements([...parseDocument(bytes).querySelectorAll('*')]);
    for (const piece of [1, 40, 300, 1_000_000]) {
      expect(describeElements(await documentElements(bytes, noPause, piece))).toEqual(whole);
    }
  });

  // Whatever the cuts, a part that is not plain XML is refused as a whole parse refuses it.
  it.each([
    ['mismatched tags in one paragraph', part(p('a') + '<w:p><w:r></w:p></w:r>' + p('b'))],
    ['an undeclared prefix', part(p('a') + '<x:p/>' + p('b'))],
    ['an unclosed body', part(p('a') + p('b')).replace('</w:body>', '')],
    ['text after the root', part(p('a') + p('b')) + '<extra/>'],
    ['a stray end tag in the body', part(p('a') + '</w:r>' + p('b'))],
    ['a document type', part(p('a')).replace('<w:document', '<!DOCTYPE d [<!ENTITY e "x">]><w:document')],
  ])('refuses %s', async (_, xml) => {
    const bytes = strToU8(xml);
    expect(() => parseDocument(bytes)).toThrow('invalid_document');
    for (const piece of [1, 40, 1_000_000]) {
      await expect(documentElements(bytes, noPause, piece)).rejects.toThrow('invalid_document');
    }
  });

  it('hands the page back between runs', async () => {
    let pauses = 0;
    const xml = part(Array.from({ length: 50 }, (_, n) => p(`paragraph ${n}`)).join(''));
    await documentElements(
      strToU8(xml),
      async () => {
        pauses += 1;
      },
      200,
    );
    expect(pauses).toBeGreaterThan(5);
  });
});
