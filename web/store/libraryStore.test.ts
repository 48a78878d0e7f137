import 'fake-indexeddb/auto';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getMedia, putMedia } from './storage/media';
import { flushSaves, libraryStore } from './libraryStore';
import {
  BLANK_CHAPTER_BODY,
  NOTE_TITLE,
  PLAN_TITLE,
  defaultLibrary,
  displayTitle,
  wordCount,
  type Book,
  type BookItem,
} from './records/model';
import { editWindow, itemWords } from './records/wordCounts';

// Blobs are deleted once a write without them has committed, so the library is loaded first.
beforeAll(() => libraryStore.getState().init());

const T0 = Date.UTC(2026, 4, 10, 12, 0, 0);

function item(id: string, extra: Partial<BookItem> = {}): BookItem {
  return {
    id,
    kind: 'chapter',
    title: '',
    body: '# ' + id + '\n\nsome words here',
    updated: 0,
    versions: [],
    ...extra,
  };
}

function book(id: string, items: BookItem[], extra: Partial<Book> = {}): Book {
  return {
    id,
    title: id,
    author: '',
    genre: 'roman',
    created: 0,
    items,
    activeId: items[0]?.id ?? '',
    ...extra,
  };
}

function load(books: Book[], activeBookId: string | null = books[0]?.id ?? null) {
  libraryStore.setState({
    ...defaultLibrary,
    books,
    activeBookId,
    ready: true,
    saving: false,
    saveError: false,
  });
}

const state = () => libraryStore.getState();
const open = () => state().books.find((b) => b.id === state().activeBookId)!;
const ids = (items: BookItem[]) => items.map((i) => i.id);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  libraryStore.setState({ settings: { ...defaultLibrary.settings, lang: 'en' } });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('change paths and subscriptions', () => {
  it('copies only the path to a changed item and keeps the shelf for settings', () => {
    const a = book('A', [item('a1'), item('a2')]);
    const b = book('B', [item('b1')]);
    load([a, b]);
    libraryStore.setState({ settings: { ...state().settings, lang: 'en' } });
    const before = state().books;
    state().setBody('a1', 'new text');
    const after = state().books;
    expect(after).not.toBe(before);
    expect(after[1]).toBe(b);
    expect(after[0].items[1]).toBe(a.items[1]);
    expect(after[0].items[0]).toMatchObject({ body: 'new text', dirty: true, updated: T0 });

    state().setSettings({ fontSize: 24 });
    expect(state().books).toBe(after);
    expect(state()).toMatchObject({ saving: true, saveError: false });
  });

  it('setBody with the same text, or on a book that is not open, notifies nobody', () => {
    load([book('A', [item('a1')]), book('B', [item('b1')])]);
    const listener = vi.fn();
    const stop = libraryStore.subscribe(listener);
    state().setBody('a1', open().items[0].body);
    state().setBody('b1', 'typed into a closed book');
    stop();
    expect(listener).not.toHaveBeenCalled();
    expect(state().saving).toBe(false);
  });

  it.each([
    ['updateBook', () => state().updateBook('nobody', { title: 'x' })],
    ['trashBook', () => state().trashBook('nobody')],
    ['removeCover of a book without a cover', () => state().removeCover('A')],
    ['renameItem of an unknown item', () => state().renameItem('nobody', 'x')],
    ['snapshot of an unknown item', () => state().snapshot('nobody', 'manual')],
  ])('%s changes no book and keeps the shelf array, yet saves', (_name, act) => {
    load([book('A', [item('a1')])]);
    const before = state().books;
    act();
    expect(state().books).toBe(before);
    expect(state().saving).toBe(true);
  });

  it('an action on the open book with no book open still counts as a change of the shelf', () => {
    const a = book('A', [item('a1')]);
    load([a], null);
    const before = state().books;
    state().setActive('a1');
    expect(state().books).not.toBe(before);
    expect(state().books[0]).toBe(a);
  });

  it('an empty partial still makes a new state and notifies', () => {
    const listener = vi.fn();
    const stop = libraryStore.subscribe(listener);
    const before = state();
    libraryStore.setState({});
    stop();
    expect(state()).not.toBe(before);
    expect(listener).toHaveBeenCalledWith(state(), before);
  });

  it('a saving action notifies twice: the data change, then saving', () => {
    load([book('A', [item('a1')])]);
    const seen: boolean[] = [];
    const stop = libraryStore.subscribe((next) => seen.push(next.saving));
    state().renameItem('a1', 'x');
    stop();
    expect(seen).toEqual([false, true]);
  });
});

describe('setBody: versions and the daily count', () => {
  it('takes an automatic version on the first keystroke and then waits five minutes from the newest version', () => {
    load([]);
    const id = state().addBook();
    const chapterId = open().activeId;
    state().setBody(chapterId, '# Chapter one\n\nStart writing. A');
    expect(open().items[0].versions).toEqual([{ t: T0, body: '# Chapter one\n\nStart writing.' }]);

    vi.setSystemTime(T0 + 60_000);
    state().setBody(chapterId, 'second');
    expect(open().items[0].versions).toHaveLength(1);

    vi.setSystemTime(T0 + 200_000);
    state().snapshot(chapterId, 'manual');
    vi.setSystemTime(T0 + 400_000);
    state().setBody(chapterId, 'third');
    expect(open().items[0].versions.map((v) => v.label ?? 'auto')).toEqual(['manual', 'auto']);

    // Exactly five minutes after the newest version is not yet more than five minutes.
    vi.setSystemTime(T0 + 500_000);
    state().setBody(chapterId, 'third!');
    expect(open().items[0].versions).toHaveLength(2);

    vi.setSystemTime(T0 + 500_001);
    state().setBody(chapterId, 'fourth');
    expect(open().items[0].versions[0]).toEqual({ t: T0 + 500_001, body: 'third!' });
    expect(state().activeBookId).toBe(id);
  });

  it('takes no version of a blank body and keeps at most forty', () => {
    const many = Array.from({ length: 40 }, (_, n) => ({ t: n, body: 'v' + n }));
    load([book('A', [item('blank', { body: '  \n' }), item('full', { versions: many })])]);
    state().setBody('blank', 'words');
    state().setBody('full', 'changed');
    const [blank, full] = open().items;
    expect(blank.versions).toEqual([]);
    expect(full.versions).toHaveLength(40);
    expect(full.versions[0].body).toBe('# full\n\nsome words here');
    expect(full.versions[39].body).toBe('v38');
  });

  it.each([
    ['adds the difference on the same day', '2026-05-10', 10, 'one two three four five six seven', 12],
    ['never goes below zero', '2026-05-10', 1, '', 0],
    ['counts a stale date from zero', '2026-05-09', 100, '# a1 some words here more', 1],
  ])('%s', (_name, date, words, text, expected) => {
    load([book('A', [item('a1')])]);
    libraryStore.setState({ daily: { date, words } });
    state().setBody('a1', text);
    expect(state().daily).toEqual({ date: '2026-05-10', words: expected });
  });
});

describe('setBody told where the text changed', () => {
  // Each edit replaces [from, to) of the body before it with the insert, as the editor reports it.
  const start = '# The harbour\n\n<!-- Say where we are. -->\n\nThe tide came in.\n\nGulls cried.';
  it.each([
    ['typing at the end', [[start.length, start.length, ' Boats rocked.']]],
    ['retitling the chapter', [[6, 13, 'Quay']]],
    ['a new first line before the title', [[0, 0, '# Prologue\n']]],
    [
      'emptying the title line, then typing after it',
      [
        [0, 13, ''],
        [30, 30, ' more'],
      ],
    ],
    ['writing into the guide', [[20, 25, 'Tell']]],
    ['closing the guide early', [[24, 24, ' -->']]],
    [
      'splitting a word, then joining it again',
      [
        [49, 49, ' '],
        [49, 50, ''],
      ],
    ],
    ['putting a stretch back as it was', [[47, 51, 'tide']]],
  ] as [string, [number, number, string][]][])(
    'keeps the count, title and daily count right: %s',
    (_name, edits) => {
      load([book('A', [item('a1', { body: start })])]);
      libraryStore.setState({ daily: { date: '2026-05-10', words: 0 } });
      // The counts of the body before the edits are known, as they are once the chapter is shown.
      expect(itemWords(open().items[0])).toBe(wordCount(start));
      expect(displayTitle(open().items[0], '')).toBe('The harbour');
      for (const [from, to, insert] of edits) {
        const body = open().items[0].body;
        const text = body.slice(0, from) + insert + body.slice(to);
        const toNew = from + insert.length;
        state().setBody('a1', text, {
          from,
          toOld: to,
          toNew,
          before: body.slice(...editWindow(body.length, from, to)),
          after: text.slice(...editWindow(text.length, from, toNew)),
        });
        const chapter = open().items[0];
        expect(chapter.body).toBe(text);
        // A fresh copy of the item is counted and titled from its whole text.
        expect(itemWords(chapter)).toBe(wordCount(text));
        expect(displayTitle(chapter, '')).toBe(displayTitle({ ...chapter }, ''));
      }
      const final = open().items[0].body;
      expect(state().daily.words).toBe(Math.max(0, wordCount(final) - wordCount(start)));
    },
  );
});

describe('items of the open book', () => {
  it('puts a new scene after the open chapter and its scenes, and a part leaves the open chapter alone', () => {
    load([book('A', [item('c1'), item('s1', { level: 2 }), item('s2', { level: 2 }), item('c2')])]);
    state().addItem('scene');
    const scene = open().items[3];
    expect(ids(open().items).slice(0, 3)).toEqual(['c1', 's1', 's2']);
    expect(scene).toMatchObject({ kind: 'chapter', title: '', body: '', level: 2, dirty: true });
    expect(open()).toMatchObject({ activeId: scene.id, orderDirty: true });

    state().addItem('part');
    expect(open().items.at(-1)).toMatchObject({ kind: 'part', title: 'New part', body: '' });
    expect(open().activeId).toBe(scene.id);
  });

  it.each([
    ['chapter', '', '# New chapter\n\n'],
    ['note', NOTE_TITLE, '# New note\n\n'],
  ] as const)('adds a %s at the end with its English heading', (kind, title, body) => {
    load([book('A', [item('c1')])]);
    state().addItem(kind);
    expect(open().items.at(-1)).toMatchObject({ title, body });
    expect(open().activeId).toBe(open().items.at(-1)!.id);
  });

  it('writes the plan page with its guide, summary and outline', () => {
    load([book('A', [item('c1')])]);
    state().addItem('plan');
    const plan = open().items.at(-1)!;
    expect(plan.title).toBe(PLAN_TITLE);
    expect(plan.body).toMatch(
      /^# Summary and plan\n\n<!-- .+ -->\n\n## Summary\n\n\n\n## Chapter plan\n\n1\. \n$/,
    );
  });

  it('trashing the last live chapter appends a blank one and opens it', () => {
    load([book('A', [item('p', { kind: 'part', title: 'P', body: '' }), item('c1')])]);
    state().trashItem('c1');
    const items = open().items;
    expect(items).toHaveLength(3);
    expect(items[1]).toMatchObject({ trashed: T0 });
    expect(items[1].dirty).toBeUndefined();
    expect(items[2]).toMatchObject({ kind: 'chapter', title: '', body: BLANK_CHAPTER_BODY });
    expect(open()).toMatchObject({ activeId: items[2].id, orderDirty: true });
  });

  it('trashing the last ordinary chapter while a note lives opens the note', () => {
    load([book('A', [item('c1'), item('n', { title: NOTE_TITLE })])]);
    state().trashItem('c1');
    expect(ids(open().items)).toEqual(['c1', 'n']);
    expect(open().activeId).toBe('n');
  });

  it('purging fills removed, then driveTrash in book order, and deletes the narration blob', async () => {
    vi.useRealTimers();
    await putMedia('voice', new Blob(['x'], { type: 'audio/mpeg' }));
    const synced = item('synced', {
      seq: 7,
      drive: { fileId: 'file-1', version: '1', hash: 'h1' },
      audio: {
        id: 'voice',
        name: 'v.mp3',
        type: 'audio/mpeg',
        size: 1,
        drive: { fileId: 'file-2', version: '1' },
      },
    });
    const local = item('local', { drive: { fileId: 'file-3', version: '1', hash: 'h3' } });
    load([book('A', [item('keep'), synced, local], { removed: [{ id: 'old', seq: 1 }] })]);
    libraryStore.setState({ driveTrash: ['earlier'] });
    state().purgeItem('synced');
    state().purgeItem('local');
    expect(open().removed).toEqual([
      { id: 'old', seq: 1 },
      { id: 'synced', seq: 7 },
    ]);
    expect(state().driveTrash).toEqual(['earlier', 'file-1', 'file-2', 'file-3']);
    expect(ids(open().items)).toEqual(['keep']);
    await flushSaves();
    await vi.waitFor(async () => expect(await getMedia('voice')).toBeUndefined());
  });

  it('a trash time present without a value means not trashed', () => {
    const kept = item('kept', { trashed: null as unknown as number });
    load([book('A', [item('t1', { trashed: 1 }), kept])]);
    state().emptyItemTrash();
    expect(ids(open().items)).toEqual(['kept']);
  });

  it('emptying the item trash purges every trashed item and keeps a live chapter', () => {
    load([book('A', [item('t1', { trashed: 1 }), item('t2', { trashed: 2 })])]);
    state().emptyItemTrash();
    expect(open().items).toHaveLength(1);
    expect(open().items[0].body).toBe(BLANK_CHAPTER_BODY);
    expect(open().activeId).toBe(open().items[0].id);
  });

  it.each([
    ['its own id: nothing moves', 'b', 'b', ['a', 'b', 'c'], undefined],
    ['an unknown target: to the end', 'a', 'zzz', ['b', 'c', 'a'], true],
    ['null: to the end', 'a', null, ['b', 'c', 'a'], true],
    ['a known target: before it', 'c', 'a', ['c', 'a', 'b'], true],
    ['an unknown item: nothing moves', 'zzz', 'a', ['a', 'b', 'c'], undefined],
  ])('moveItem with %s', (_name, id, before, expected, orderDirty) => {
    load([book('A', [item('a'), item('b'), item('c')])]);
    state().moveItem(id, before);
    expect(ids(open().items)).toEqual(expected);
    expect(open().orderDirty).toBe(orderDirty);
  });

  it('setLevel marks only chapters, yet always marks the order dirty', () => {
    load([book('A', [item('c1'), item('p', { kind: 'part', title: 'P', body: '' })])]);
    state().setLevel('c1', true);
    state().setLevel('p', true);
    expect(open().items[0]).toMatchObject({ level: 2, dirty: true });
    expect('level' in open().items[1]).toBe(false);
    state().setLevel('c1', false);
    expect('level' in open().items[0]).toBe(false);
    expect(open().orderDirty).toBe(true);
  });

  it('restore keeps the replaced body as a "restore" version', () => {
    load([book('A', [item('c1', { versions: [{ t: 1, body: 'old' }] })])]);
    state().restore('c1', { t: 1, body: 'old' });
    expect(open().items[0]).toMatchObject({ body: 'old', updated: T0, dirty: true });
    expect(open().items[0].versions[0]).toEqual({ t: T0, body: '# c1\n\nsome words here', label: 'restore' });
  });
});

describe('books', () => {
  it('openBook follows a bookmark to a live chapter and ignores one on a trashed chapter', () => {
    const live = book('L', [item('l1'), item('l2')], { mark: { item: 'l2', pos: 3 } });
    const gone = book('G', [item('g1'), item('g2', { trashed: 1 })], { mark: { item: 'g2', pos: 0 } });
    load([live, gone], null);
    state().openBook('L');
    expect(open().activeId).toBe('l2');
    state().openBook('G');
    expect(open().activeId).toBe('g1');
    state().openBook(null);
    expect(state().activeBookId).toBeNull();
  });

  it('updateBook marks the metadata dirty even when nothing differs', () => {
    load([book('A', [item('a1')])]);
    state().updateBook('A', { title: 'A' });
    expect(open().metaDirty).toBe(true);
  });

  it('trashing the open book closes it; restoring brings it back without a trash time', () => {
    load([book('A', [item('a1')])]);
    state().trashBook('A');
    expect(state().activeBookId).toBeNull();
    expect(state().books[0].trashed).toBe(T0);
    state().restoreBook('A');
    expect('trashed' in state().books[0]).toBe(false);
  });

  it('emptying the book trash fills deletedBooks and driveTrash in shelf order', () => {
    load([
      book('keep', [item('k')]),
      book('R1', [item('r')], { trashed: 1, remote: true, drive: { folderId: 'folder-1' } }),
      book('local', [item('x')], { trashed: 2 }),
      book('R2', [item('y')], { trashed: 3, remote: true, drive: { folderId: 'folder-2' } }),
      // A synced record may carry a trash time without a value: it is on the shelf.
      book('synced-stub', [item('z')], { trashed: null as unknown as number }),
    ]);
    libraryStore.setState({ deletedBooks: ['before'], activeBookId: 'R2' });
    state().emptyBookTrash();
    expect(state().books.map((b) => b.id)).toEqual(['keep', 'synced-stub']);
    expect(state().deletedBooks).toEqual(['before', 'R1', 'R2']);
    expect(state().driveTrash).toEqual(['folder-1', 'folder-2']);
    expect(state().activeBookId).toBeNull();
  });

  it('addBook without a template, or with "bos", gives the starter book first on the shelf', () => {
    load([book('A', [item('a1')])]);
    for (const id of [undefined, 'bos', 'no-such-template']) {
      const made = state().addBook(id);
      expect(state().books[0].id).toBe(made);
      expect(state().activeBookId).toBe(made);
      expect(open()).toMatchObject({ title: 'Untitled book', genre: 'roman' });
      expect('template' in open()).toBe(false);
      expect(open().items.map((i) => i.body)).toEqual(['# Chapter one\n\nStart writing.']);
    }
  });

  it.each([
    ['de', 'I. Setup', '# The ordinary world\n\n<!-- ', '# Characters\n\n<!-- '],
    ['ku', 'I. Kurulum', '# Olağan dünya\n\n<!-- ', '# Karakterler\n\n<!-- '],
  ])('addBook from a template in %s takes the right column', (lang, part, chapterStart, noteStart) => {
    load([]);
    libraryStore.setState({ settings: { ...state().settings, lang } });
    state().addBook('roman-uc-perde');
    const b = open();
    expect(b).toMatchObject({
      template: 'roman-uc-perde',
      genre: 'roman',
      metaDirty: true,
      orderDirty: true,
    });
    expect(b.items[0]).toMatchObject({ kind: 'part', title: part, dirty: true });
    expect(b.items[1].body.startsWith(chapterStart)).toBe(true);
    expect(b.items[2]).toMatchObject({ kind: 'chapter', level: 2, body: '' });
    const notes = b.items.filter((i) => i.title === NOTE_TITLE);
    expect(notes).toHaveLength(2);
    expect(notes[0].body.startsWith(noteStart)).toBe(true);
    expect(b.activeId).toBe(b.items[1].id);
    expect(b.items.filter((i) => i.kind === 'part')).toHaveLength(3);
    expect(b.items.filter((i) => i.level === 2)).toHaveLength(10);
  });
});
