import { describe, expect, it } from 'vitest';
import { message } from '../../i18n';
import {
  BLANK_CHAPTER_BODY,
  NOTE_TITLE,
  PLAN_TITLE,
  chapterWithGuide,
  defaultLibrary,
  displayTitle,
  hasScenes,
  isNoteOrPlan,
  isServerDirty,
  makeBook,
  makeItem,
  manuscriptItems,
  pickActiveChapter,
  stripGuideComments,
  toSnapshot,
  todayKey,
  withLiveChapter,
  wordCount,
  type Book,
  type BookItem,
} from './model';

function chapter(body: string, extra: Partial<BookItem> = {}): BookItem {
  return { id: extra.id ?? body, kind: 'chapter', title: '', body, updated: 0, versions: [], ...extra };
}

describe('wordCount', () => {
  it.each([
    ['', 0],
    ['  \n\t  ', 0],
    ['<!-- only a guide -->', 0],
    ['<!-- a guide -->\n\ntwo words', 2],
    ['# Chapter one\n\nStart writing.', 5],
    ['one\u00a0two\u2003three', 3],
    ['# Başlık\n\n<!-- yol -->\n\nbir iki üç', 5],
  ])('%j counts %i', (body, expected) => {
    expect(wordCount(body)).toBe(expected);
  });
});

describe('stripGuideComments', () => {
  it.each([
    ['before<!-- x -->\n\n\nafter', 'beforeafter'],
    ['# T\n\n<!-- a\nguide -->\n\ntext', '# T\n\ntext'],
    ['a<!-- one -->b<!-- two -->\nc', 'abc'],
    ['left open <!-- never closed\n\ntext', 'left open <!-- never closed\n\ntext'],
    ['no comment at all', 'no comment at all'],
  ])('%j gives %j', (text, expected) => {
    expect(stripGuideComments(text)).toBe(expected);
  });
});

describe('displayTitle', () => {
  const part = (title: string): BookItem => ({ ...chapter(''), kind: 'part', title });
  it.each([
    [chapter('# \n\n'), 'Untitled'],
    [chapter('## *The storm* ##\ntext'), 'The storm'],
    [chapter('\n   \n> - quoted words\n'), 'quoted words'],
    [chapter('<!-- guide -->\n# Later'), '<!-- guide -->'],
    [chapter('`code`'), 'code'],
    [chapter('plain first line\nsecond'), 'plain first line'],
    [chapter(''), 'Untitled'],
    [chapter('\n \n\t\n'), 'Untitled'],
    [part(''), 'Untitled'],
    [part('I. Setup'), 'I. Setup'],
  ])('%# gives %j', (item, expected) => {
    expect(displayTitle(item, 'Untitled')).toBe(expected);
  });
});

describe('pickActiveChapter', () => {
  const note = chapter('# n', { id: 'note', title: NOTE_TITLE });
  const first = chapter('# a', { id: 'a' });
  const trashed = chapter('# b', { id: 'b', trashed: 5 });
  const part: BookItem = { ...chapter(''), id: 'p', kind: 'part', title: 'P' };
  it.each([
    ['keeps a live note', [part, first, note], 'note', 'note'],
    ['moves off a trashed chapter', [part, trashed, first], 'b', 'a'],
    ['never picks a part', [part, first], 'p', 'a'],
    ['unknown id falls to the first live chapter-kind item', [part, note, first], 'zzz', 'note'],
    ['nothing live gives the empty string', [part, trashed], 'b', ''],
  ])('%s', (_name, items, active, expected) => {
    expect(pickActiveChapter(items, active)).toBe(expected);
  });
});

describe('item classification', () => {
  it.each([
    [{}, true],
    [{ dirty: false }, false],
    [{ seq: 3 }, false],
    [{ seq: 3, dirty: true }, true],
  ])('isServerDirty of %j is %s', (extra, expected) => {
    expect(isServerDirty(chapter('x', extra))).toBe(expected);
  });

  it.each([
    [undefined, true],
    ['roman', true],
    ['hikaye', true],
    ['diger', false],
  ] as const)('hasScenes of genre %s is %s', (genre, expected) => {
    const book = { ...makeBook('B', 'en'), genre };
    expect(hasScenes(book)).toBe(expected);
  });

  it('keeps parts, scenes and conflict copies in the manuscript and leaves out notes, the plan and the trash', () => {
    const items = [
      { ...chapter(''), id: 'p', kind: 'part' as const, title: 'P' },
      chapter('x', { id: 'c' }),
      chapter('x', { id: 's', level: 2 }),
      chapter('x', { id: 'k', title: '__conflict__' }),
      chapter('x', { id: 'n', title: NOTE_TITLE }),
      chapter('x', { id: 'plan', title: PLAN_TITLE }),
      chapter('x', { id: 't', trashed: 1 }),
    ];
    const book: Book = { ...makeBook('B', 'en'), items };
    expect(manuscriptItems(book).map((item) => item.id)).toEqual(['p', 'c', 's', 'k']);
    expect(items.filter(isNoteOrPlan).map((item) => item.id)).toEqual(['n', 'plan']);
  });
});

describe('makers', () => {
  it.each([
    ['tr', '# Birinci bölüm\n\nYazmaya başla.'],
    ['en', '# Chapter one\n\nStart writing.'],
    ['de', '# ' + message('de', 'newChapter') + '\n\n'],
  ])('makeBook in %s starts with %j', (lang, body) => {
    const book = makeBook('Title', lang);
    expect(book.items).toHaveLength(1);
    expect(book.items[0]).toMatchObject({ kind: 'chapter', title: '', body, dirty: true, versions: [] });
    expect(book).toMatchObject({ title: 'Title', author: '', genre: 'roman', activeId: book.items[0].id });
    expect(book).toMatchObject({ metaDirty: true, orderDirty: true });
    expect('lang' in book || 'template' in book || 'cover' in book).toBe(false);
    expect(book.id).toMatch(/^[0-9a-f-]{36}$/);
  });

  it.each(['ota', 'ku'])('makeBook in %s does not take the Turkish starter text', (lang) => {
    const body = makeBook('T', lang).items[0].body;
    expect(body.startsWith('# ')).toBe(true);
    expect(body.endsWith('\n\n')).toBe(true);
    expect(body).not.toContain('Yazmaya başla');
  });

  it.each([
    ['Title', undefined, '# Title\n\n'],
    ['Title', '', '# Title\n\n'],
    ['Title', 'Write it.', '# Title\n\n<!-- Write it. -->\n\n'],
  ])('chapterWithGuide(%j, %j)', (title, guide, expected) => {
    expect(chapterWithGuide(title, guide)).toBe(expected);
  });

  it('appends a blank chapter only when no live chapter-kind item is left', () => {
    const note = chapter('n', { title: NOTE_TITLE });
    expect(withLiveChapter([note])).toEqual([note]);
    const added = withLiveChapter([chapter('t', { trashed: 1 })]);
    expect(added).toHaveLength(2);
    expect(added[1]).toMatchObject({ kind: 'chapter', title: '', body: BLANK_CHAPTER_BODY });
  });

  it('builds the default library and takes the seven snapshot fields in order', () => {
    expect(defaultLibrary).toMatchObject({
      books: [],
      activeBookId: null,
      owner: null,
      deletedBooks: [],
      driveTrash: [],
    });
    expect(defaultLibrary.daily).toEqual({ date: todayKey(), words: 0 });
    expect(defaultLibrary.settings).toMatchObject({
      dailyGoal: 500,
      fontSize: 20,
      customBg: '#F4F0FF',
      customInk: '#1C1530',
    });
    const state = { ...defaultLibrary, ready: true, saving: false };
    const snapshot = toSnapshot(state);
    expect(Object.keys(snapshot)).toEqual([
      'books',
      'activeBookId',
      'settings',
      'daily',
      'deletedBooks',
      'owner',
      'driveTrash',
    ]);
    expect(snapshot.books).toBe(state.books);
  });

  it('makes an item with a fresh id, marked dirty', () => {
    const a = makeItem('part', 'P');
    const b = makeItem('chapter');
    expect(a).toMatchObject({ kind: 'part', title: 'P', body: '', dirty: true, versions: [] });
    expect(a.id).not.toBe(b.id);
  });
});
