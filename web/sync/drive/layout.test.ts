import { describe, expect, it } from 'vitest';
import { CONFLICT_TITLE, type Book, type BookItem } from '../../store';
import { bodyHash, changeHash } from './changeHash';
import { bookFolderName, chapterFileName, driveSafeName, narrationFileName, readBookFolder } from './layout';
import { bookMetaDocument, bookMetaHash, bookMetaText, parseBookMetaDocument } from './metaDocument';
import { childFoldersQuery, childrenQuery, driveQueryString, rootFolderQuery } from './queries';

function chapter(body: string, extra: Partial<BookItem> = {}): BookItem {
  return { id: 'c', kind: 'chapter', title: '', body, updated: 0, versions: [], ...extra };
}

const emoji = '\u{1F600}';

describe('driveSafeName', () => {
  it.each([
    ['words/split:by slashes', 'words split by slashes'],
    ['one\ttab  and\u00a0nbsp\ufeffbom', 'one tab and nbsp bom'],
    ['  "quoted" <tags> | pipe?*  ', 'quoted tags pipe'],
    ['back\\slash\nline\u0001control', 'back slash line control'],
    ['?? :: //', ''],
    ['Dr. Jekyll.', 'Dr. Jekyll.'],
    ['a'.repeat(59) + ' b', 'a'.repeat(59) + ' '],
    ['a'.repeat(70), 'a'.repeat(60)],
    // A pair split by the cut would leave a lone half that Drive stores differently.
    ['a'.repeat(59) + emoji + 'tail', 'a'.repeat(59)],
    ['a'.repeat(58) + emoji + 'tail', 'a'.repeat(58) + emoji],
  ])('%j -> %j', (input, expected) => {
    expect(driveSafeName(input)).toBe(expected);
  });

  it('never leaves a lone surrogate at the end', () => {
    for (let lead = 50; lead <= 62; lead++) {
      const name = driveSafeName('x'.repeat(lead) + emoji.repeat(10));
      expect(name.length).toBeLessThanOrEqual(60);
      expect(/[\ud800-\udbff]$/.test(name)).toBe(false);
    }
  });

  it.each([
    ['?? ? ?', 'Kitap'],
    ['My: Book', 'My Book'],
  ])('book folder of %j is %j', (title, expected) => {
    expect(bookFolderName(title)).toBe(expected);
  });
});

describe('file names', () => {
  it.each([
    [chapter('# The Storm\n\nRain.'), 3, '03-The Storm.md'],
    [chapter('# The Storm\n\nRain.', { title: CONFLICT_TITLE }), 3, '03-The Storm (çakışan kopya).md'],
    [chapter(''), 3, '03-bolum.md'],
    [chapter('# '), 1, '01-bolum.md'],
    [chapter('## *Act: One* ##'), 10, '10-Act One.md'],
    [chapter('# Note', { title: '__note__' }), 123, '123-Note.md'],
  ])('chapter %#', (item, position, expected) => {
    expect(chapterFileName(item, position)).toBe(expected);
  });

  it.each([
    [12, 'voice.final.mp3', '12-voice.final.mp3'],
    [1, 'take', '01-take'],
    [2, 'odd.', '02-odd.'],
    [4, 'a/b: c.ogg', '04-a b c.ogg'],
    [5, '.m4a', '05-.m4a'],
  ])('narration %i %j -> %j', (position, name, expected) => {
    expect(narrationFileName(position, name)).toBe(expected);
  });
});

describe('changeHash', () => {
  it.each([
    ['abc', '3:1dtlchkfkb1'],
    ['', '0:wvjl67o803'],
  ])('%j -> %j', (text, expected) => {
    expect(changeHash(text)).toBe(expected);
  });

  it('counts UTF-16 code units and tells near texts apart', () => {
    expect(changeHash(emoji).startsWith('2:')).toBe(true);
    expect(changeHash('# Chapter\n\nText')).not.toBe(changeHash('# Chapter\n\nText '));
    expect(bodyHash(chapter('abc'))).toBe('3:1dtlchkfkb1');
  });
});

describe('the book metadata document', () => {
  const book: Book = {
    id: 'b1',
    title: 'Kitap',
    author: 'Ada',
    created: 1,
    activeId: 'c1',
    items: [
      { id: 'p1', kind: 'part', title: '', body: '', updated: 0, versions: [] },
      chapter('# One', { id: 'c1', title: '__note__' }),
      chapter('', { id: 's1', level: 2, trashed: 99 }),
    ],
  };

  it('writes only the members that have a value, in order', () => {
    expect(bookMetaDocument(book)).toEqual({
      format: 'quillborne-book',
      v: 1,
      id: 'b1',
      title: 'Kitap',
      author: 'Ada',
      items: [
        { id: 'p1', kind: 'part', title: '' },
        { id: 'c1', kind: 'chapter' },
        { id: 's1', kind: 'chapter', level: 2, trashed: 99 },
      ],
    });
    const full = { ...book, genre: 'novella', lang: 'de', trashed: 5 } as Book;
    expect(Object.keys(bookMetaDocument(full))).toEqual([
      'format',
      'v',
      'id',
      'title',
      'author',
      'genre',
      'lang',
      'trashed',
      'items',
    ]);
    expect(Object.keys(bookMetaDocument(full).items[2])).toEqual(['id', 'kind', 'level', 'trashed']);
  });

  it('round-trips through its indented text', () => {
    const text = bookMetaText(book);
    expect(text).toContain('\n  "format": "quillborne-book",\n');
    expect(text.endsWith('}')).toBe(true);
    expect(bookMetaText({ ...book, items: [] })).toContain('"items": []');
    expect(parseBookMetaDocument(text)).toEqual(bookMetaDocument(book));
  });

  it.each([
    ['not json', 'nope {'],
    ['another format', JSON.stringify({ format: 'other', items: [] })],
    ['items not an array', JSON.stringify({ format: 'quillborne-book', items: {} })],
    ['an array', JSON.stringify([{ format: 'quillborne-book', items: [] }])],
    ['null', 'null'],
  ])('ignores %s', (_label, text) => {
    expect(parseBookMetaDocument(text)).toBeUndefined();
  });

  it('hashes the metadata but not chapter titles or bodies', () => {
    const hash = bookMetaHash(book);
    expect(bookMetaHash({ ...book, author: 'Bea' })).not.toBe(hash);
    const renamed = {
      ...book,
      items: book.items.map((item) => (item.id === 'c1' ? { ...item, title: '' } : item)),
    };
    expect(bookMetaHash(renamed)).toBe(hash);
    const edited = {
      ...book,
      items: book.items.map((item) => (item.id === 'c1' ? { ...item, body: 'x' } : item)),
    };
    expect(bookMetaHash(edited)).toBe(hash);
    expect(hash).toBe(changeHash(JSON.stringify(bookMetaDocument(book))));
  });
});

describe('queries and listings', () => {
  it.each([
    ["o'brien", "'o\\'brien'"],
    ['back\\slash', "'back\\\\slash'"],
    ["\\'", "'\\\\\\''"],
  ])('quotes %j as %j', (value, expected) => {
    expect(driveQueryString(value)).toBe(expected);
  });

  it('builds the three listings', () => {
    expect(rootFolderQuery('acct:1')).toBe(
      "mimeType='application/vnd.google-apps.folder' and trashed=false and " +
        "appProperties has { key='qbRoot' and value='acct:1' }",
    );
    expect(childFoldersQuery('r1')).toBe(
      "'r1' in parents and mimeType='application/vnd.google-apps.folder' and trashed=false",
    );
    expect(childrenQuery("x'")).toBe("'x\\'' in parents and trashed=false");
  });

  it('reads a book folder by properties, a later duplicate winning', () => {
    const file = (id: string, appProperties?: Record<string, string>) => ({
      id,
      name: id,
      version: '1',
      mimeType: 'x',
      appProperties,
    });
    const listing = readBookFolder([
      file('m1', { qbKind: 'meta', qbBook: 'b' }),
      file('m2', { qbKind: 'meta', qbBook: 'b' }),
      file('k1', { qbKind: 'cover', qbBook: 'b' }),
      file('a1', { qbKind: 'chapter', qbId: 'c1' }),
      file('a2', { qbKind: 'chapter', qbId: 'c1' }),
      file('n1', { qbKind: 'audio', qbAudio: 'c1' }),
      file('plain'),
    ]);
    expect(listing.meta?.id).toBe('m1');
    expect(listing.cover?.id).toBe('k1');
    expect(listing.chapters.get('c1')?.id).toBe('a2');
    expect(listing.narrations.get('c1')?.id).toBe('n1');
    expect(listing.emptyFolder).toBe(false);
    expect(readBookFolder([file('k1', { qbKind: 'cover' })]).emptyFolder).toBe(true);
  });
});
