import { describe, expect, it } from 'vitest';
import type { Book, BookItem, ItemDriveLink } from '../../store';
import { applyBookResults, chapterStep, compareOutcome, isOnlyHeadings, type BookResults } from './bookMerge';
import { bodyHash, changeHash } from './changeHash';
import type { DriveFile } from './driveClient';
import { bookMetaHash, type BookMetaDocument } from './metaDocument';

const file = (version = '2', id = 'f1'): DriveFile => ({
  id,
  name: 'x.md',
  version,
  mimeType: 'text/markdown',
});
const link = (hash: string, version = '2', fileId = 'f1'): ItemDriveLink => ({ fileId, version, hash });
const H = 'hash-now';
const OLD = 'hash-before';

describe('chapterStep', () => {
  it.each([
    // remote, link, hash, empty folder, mirror, step
    ['deleted in Drive, unchanged here', undefined, link(H), false, false, 'vanished'],
    ['deleted in Drive, changed here', undefined, link(OLD), false, false, 'create'],
    ['no file in an empty folder', undefined, link(H), true, false, 'create'],
    ['no file, mirror', undefined, link(H), false, true, 'create'],
    ['no file, no link', undefined, undefined, false, false, 'create'],
    ['nothing moved', file('2'), link(H), false, false, 'nothing'],
    ['nothing moved, mirror', file('2'), link(H), false, true, 'nothing'],
    ['changed here only', file('2'), link(OLD), false, false, 'upload'],
    ['changed here only, mirror', file('2'), link(OLD), false, true, 'upload'],
    ['changed in Drive only', file('3'), link(H), false, false, 'compare'],
    ['changed in Drive only, mirror: compared, not uploaded', file('3'), link(H), false, true, 'compare'],
    ['another file than the linked one, mirror', file('2', 'f2'), link(H), false, true, 'compare'],
    ['changed on both sides', file('3'), link(OLD), false, false, 'compare'],
    ['changed on both sides, mirror', file('3'), link(OLD), false, true, 'upload'],
    ['never linked', file('1'), undefined, false, false, 'compare'],
    ['never linked, mirror', file('1'), undefined, false, true, 'compare'],
  ] as const)('%s → %s', (_name, remote, itemLink, emptyFolder, mirror, step) => {
    expect(chapterStep({ remote, link: itemLink, hash: H, emptyFolder, mirror })).toBe(step);
  });
});

describe('compareOutcome', () => {
  it.each([
    // drive text, local body, local changed, mirror, outcome
    ['# A\n\nsame', '# A\n\nsame', true, false, 'link'],
    ['# A\n\nsame', '# A\n\nsame', true, true, 'link'],
    ['# A\n\ntheirs', '# A\n\nmine', false, true, 'upload'],
    ['# A\n\ntheirs', '# A\n\nmine', false, false, 'pull'],
    ['# A\n\ntheirs', '# A\n\n', true, false, 'pull'],
    ['# A\n\n', '# A\n\nmine', true, false, 'upload'],
    ['# A\n\ntheirs', '# A\n\nmine', true, false, 'conflict'],
    // "# " followed by line feeds is text for this rule, so both sides hold text.
    ['# A\n\ntheirs', '# \n\n', true, false, 'conflict'],
    // Both sides only headings: Drive's side is taken.
    ['# B', '# A', true, false, 'pull'],
  ] as const)('Drive %j against local %j → %s', (text, body, localChanged, mirror, outcome) => {
    expect(compareOutcome(text, body, localChanged, mirror)).toBe(outcome);
  });

  it.each([
    ['', true],
    ['# Title\n\n  \n## Sub', true],
    ['###### six', true],
    ['####### seven', false],
    ['#', false],
    ['#   ', false],
    ['#tag', false],
    ['# A\n\nprose', false],
  ])('isOnlyHeadings(%j) is %s', (text, expected) => {
    expect(isOnlyHeadings(text)).toBe(expected);
  });
});

function chapter(id: string, body: string, extra: Partial<BookItem> = {}): BookItem {
  return { id, kind: 'chapter', title: '', body, updated: 0, versions: [], ...extra };
}

function part(id: string, title: string): BookItem {
  return { id, kind: 'part', title, body: '', updated: 0, versions: [] };
}

function book(items: BookItem[], extra: Partial<Book> = {}): Book {
  return { id: 'b', title: 'Book', author: 'Me', created: 0, items, activeId: items[0]?.id ?? '', ...extra };
}

function results(start: Book, extra: Partial<BookResults> = {}): BookResults {
  return {
    folderId: 'folder',
    validLink: start.drive?.folderId === 'folder' ? start.drive : undefined,
    newLinks: new Map(),
    pulls: [],
    adopted: [],
    vanished: new Map(),
    accepted: new Set(),
    metaHashAtStart: bookMetaHash(start),
    ...extra,
  };
}

function doc(items: BookMetaDocument['items'], extra: Partial<BookMetaDocument> = {}): BookMetaDocument {
  return { format: 'quillborne-book', v: 1, id: 'b', title: 'Drive title', author: 'Drive', items, ...extra };
}

const ids = (b: Book) => b.items.map((item) => item.id);

describe('applyBookResults', () => {
  it('applies a pull with a "drive" version and a conflict copy right after the chapter', () => {
    const start = book([chapter('c1', '# One\n\nmine'), chapter('c2', '# Two')]);
    const copy = chapter('copy', '# One\n\nmine', { title: '__conflict__' });
    const pullLink = link(changeHash('# One\n\ntheirs'), '5');
    const out = applyBookResults(
      start,
      results(start, {
        pulls: [
          { id: 'c1', expect: bodyHash(start.items[0]), body: '# One\n\ntheirs', link: pullLink, copy },
        ],
      }),
      1000,
    );
    expect(ids(out.book)).toEqual(['c1', 'copy', 'c2']);
    expect(out.book.items[0]).toMatchObject({
      body: '# One\n\ntheirs',
      dirty: true,
      updated: 1000,
      drive: pullLink,
      versions: [{ t: 1000, body: '# One\n\nmine', label: 'drive' }],
    });
    expect(out.openChanged).toBe(true);
  });

  it('skips a pull, and its copy, when the writer changed the chapter meanwhile', () => {
    const start = book([chapter('c1', 'old')]);
    const typed = book([chapter('c1', 'typed meanwhile')]);
    const out = applyBookResults(
      typed,
      results(start, {
        pulls: [
          {
            id: 'c1',
            expect: bodyHash(start.items[0]),
            body: 'drive',
            link: link('h'),
            copy: chapter('x', 'old'),
          },
        ],
      }),
      1,
    );
    expect(out.book.items).toEqual([expect.objectContaining({ id: 'c1', body: 'typed meanwhile' })]);
    expect(out.openChanged).toBe(false);
  });

  describe('a chapter whose file left Drive while it was unchanged here', () => {
    const start = book([chapter('c1', 'a', { drive: link('x') }), chapter('c2', 'b', { drive: link('y') })], {
      drive: { folderId: 'folder' },
    });
    const vanished = new Map([
      ['c1', bodyHash(start.items[0])],
      ['c2', 'another hash'],
    ]);
    const meta = (items: BookMetaDocument['items']) => ({ fileId: 'meta', version: '9', doc: doc(items) });
    const both = [
      { id: 'c1', kind: 'chapter' as const },
      { id: 'c2', kind: 'chapter' as const },
    ];

    it.each([
      ['no document was read', undefined],
      ["Drive's document still names it", meta(both)],
    ])('goes to the item trash with its text and without its link when %s', (_name, read) => {
      const out = applyBookResults(start, results(start, { vanished, meta: read }), 1000);
      expect(ids(out.book)).toEqual(['c1', 'c2']);
      const [kept, other] = out.book.items;
      expect(kept).toMatchObject({ body: 'a', trashed: 1000 });
      expect(kept.drive).toBeUndefined();
      // A body that moved since the file went missing is not touched.
      expect(other).toEqual(start.items[1]);
      expect(out.book.activeId).toBe('c2');
      expect(out.openChanged).toBe(true);
    });

    it("is removed for good when Drive's document no longer names it: another device deleted it", () => {
      const out = applyBookResults(start, results(start, { vanished, meta: meta([both[1]]) }), 1);
      expect(ids(out.book)).toEqual(['c2']);
      const all = applyBookResults(
        start,
        results(start, {
          vanished: new Map(start.items.map((item) => [item.id, bodyHash(item)])),
          meta: meta([]),
        }),
        1,
      );
      expect(all.book.items).toHaveLength(1);
      expect(all.book.items[0]).toMatchObject({ kind: 'chapter', body: '# \n\n' });
      expect(all.book.activeId).toBe(all.book.items[0].id);
    });

    it('keeps its trash mark over a document that shows it live, and the document goes up again', () => {
      const drive = { folderId: 'folder', metaFileId: 'meta', metaVersion: '1' };
      const linked: Book = { ...start, drive };
      linked.drive = { ...drive, metaHash: bookMetaHash(linked) };
      const out = applyBookResults(linked, results(linked, { vanished, meta: meta(both) }), 1000);
      expect(out.book.items[0]).toMatchObject({ id: 'c1', trashed: 1000 });
      expect(out.book.drive?.metaHash).not.toBe(bookMetaHash(out.book));
    });
  });

  it('drops the links of items that got none when the book had no valid link', () => {
    const start = book([
      chapter('c1', 'a', { drive: link('old') }),
      chapter('c2', 'b', { drive: link('old') }),
    ]);
    const out = applyBookResults(start, results(start, { newLinks: new Map([['c1', link('new')]]) }), 1);
    expect(out.book.items[0].drive).toEqual(link('new'));
    expect(out.book.items[1].drive).toBeUndefined();
    expect(out.book.drive).toEqual({ folderId: 'folder' });
  });

  it('turns a copy accepted on another device into an ordinary chapter', () => {
    const start = book([chapter('c1', 'a'), chapter('copy', 'b', { title: '__conflict__' })]);
    const out = applyBookResults(start, results(start, { accepted: new Set(['copy']) }), 1);
    expect(out.book.items[1].title).toBe('');
  });

  describe('the metadata document', () => {
    const linked = { folderId: 'folder', metaFileId: 'meta', metaVersion: '1' };

    it('wins whole over a book with a baseline: order, levels, trash marks, parts, details', () => {
      const start = book([
        part('p1', 'Old part'),
        chapter('c1', 'a'),
        chapter('c2', 'b', { level: 2 }),
        part('p2', 'Gone'),
      ]);
      start.drive = { ...linked, metaHash: bookMetaHash(start) };
      const read = doc(
        [
          { id: 'c2', kind: 'chapter' },
          { id: 'p3', kind: 'part', title: 'New part', trashed: 7 },
          { id: 'p1', kind: 'part', title: '' },
          { id: 'c1', kind: 'chapter', level: 2 },
          { id: 'c9', kind: 'chapter' },
        ],
        { genre: 'hikaye', lang: 'en' },
      );
      const out = applyBookResults(
        start,
        results(start, { meta: { fileId: 'meta', version: '4', doc: read } }),
        5,
      );
      expect(ids(out.book)).toEqual(['c2', 'p3', 'p1', 'c1']);
      expect(out.book.items[0].level).toBeUndefined();
      expect(out.book.items[1]).toMatchObject({ kind: 'part', title: 'New part', trashed: 7, dirty: true });
      expect(out.book.items[2].title).toBe('');
      expect(out.book.items[3].level).toBe(2);
      expect(out.book).toMatchObject({
        title: 'Drive title',
        author: 'Drive',
        genre: 'hikaye',
        lang: 'en',
        metaDirty: true,
        orderDirty: true,
      });
      expect(out.book.drive).toEqual({
        folderId: 'folder',
        metaFileId: 'meta',
        metaVersion: '4',
        metaHash: bookMetaHash(out.book),
      });
    });

    it('is left for the next pass when the writer changed the details during the pass', () => {
      const start = book([chapter('c1', 'a')]);
      start.drive = { ...linked, metaHash: bookMetaHash(start) };
      const renamed = { ...start, title: 'Renamed meanwhile' };
      const read = doc([{ id: 'c1', kind: 'chapter' }]);
      const out = applyBookResults(
        renamed,
        results(start, { meta: { fileId: 'meta', version: '4', doc: read } }),
        5,
      );
      expect(out.book.title).toBe('Renamed meanwhile');
      expect(out.book.author).toBe('Me');
      // The version is not noted, so the next pass reads the document again.
      expect(out.book.drive).toEqual(start.drive);
    });

    it('keeps the local structure when there is no baseline and adds what only Drive has', () => {
      const start = book([chapter('c1', 'a'), part('local-part', 'Written offline'), chapter('c2', 'b')]);
      const adopted = chapter('c3', 'from drive', { dirty: true });
      const read = doc([
        { id: 'c1', kind: 'chapter' },
        { id: 'drive-part', kind: 'part', title: 'From Drive' },
        { id: 'c3', kind: 'chapter', level: 2 },
        { id: 'c2', kind: 'chapter', trashed: 9 },
      ]);
      const out = applyBookResults(
        start,
        results(start, { adopted: [adopted], meta: { fileId: 'meta', version: '1', doc: read } }),
        5,
      );
      expect(ids(out.book)).toEqual(['c1', 'drive-part', 'c3', 'local-part', 'c2']);
      expect(out.book.items.find((item) => item.id === 'c3')?.level).toBe(2);
      expect(out.book.items.find((item) => item.id === 'c2')?.trashed).toBeUndefined();
      expect(out.book).toMatchObject({ title: 'Book', author: 'Me' });
      // The merged book differs from Drive's document, so the call writes it back.
      expect(out.book.drive?.metaHash).not.toBe(bookMetaHash(out.book));
    });

    it('fills a stub whole from the document', () => {
      const stub: Book = {
        id: 'b',
        title: 'Folder name',
        author: '',
        created: 0,
        items: [],
        activeId: '',
        drive: { folderId: 'folder' },
      };
      const adopted = [chapter('c1', '# One', { dirty: true }), chapter('c2', '# Two', { dirty: true })];
      const read = doc([
        { id: 'p', kind: 'part', title: 'Part' },
        { id: 'c2', kind: 'chapter' },
        { id: 'c1', kind: 'chapter' },
      ]);
      const out = applyBookResults(
        stub,
        results(stub, { adopted, meta: { fileId: 'm', version: '1', doc: read } }),
        5,
      );
      expect(ids(out.book)).toEqual(['p', 'c2', 'c1']);
      expect(out.book).toMatchObject({ title: 'Drive title', author: 'Drive', activeId: 'c2' });
      expect(out.book.drive?.metaHash).toBe(bookMetaHash(out.book));
    });
  });
});
