import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { NOTE_TITLE, chapterWithGuide, defaultLibrary, flushSaves, libraryStore, type Book } from '../store';
// Reaches the store's library storage on purpose: to count the writes of a copy and to keep
// the tests off IndexedDB.
import { libraryStorage } from '../store/storage/libraryStorage';
import { SAVE_DELAY } from '../store/persistence';
import { findTemplate, guideFor, sampleBooks, templateNotes } from '../templates';
import { openSampleCopy } from './openSampleCopy';

const state = () => libraryStore.getState();
const older: Book = { id: 'older', title: 'Older', author: '', created: 0, items: [], activeId: '' };
const sample = (id: string) => sampleBooks.find((candidate) => candidate.id === id)!;

/** The items of a copy as plain facts, without ids and times. */
const shape = (book: Book) =>
  book.items.map((item) => ({
    kind: item.kind,
    title: item.title,
    body: item.body,
    level: item.level,
    dirty: item.dirty,
  }));

let write: MockInstance<typeof libraryStorage.commit>;

beforeEach(() => {
  vi.useFakeTimers();
  write = vi.spyOn(libraryStorage, 'commit').mockResolvedValue({ committed: true, rev: 1 });
  // The store reads its key before the first write, so as never to write over an unread library.
  vi.spyOn(libraryStorage, 'load').mockResolvedValue(undefined);
  libraryStore.setState({
    ...defaultLibrary,
    books: [],
    activeBookId: null,
    settings: { ...defaultLibrary.settings, lang: 'en' },
    ready: true,
  });
});

afterEach(async () => {
  // A save timer left armed under fake timers would never fire and would hold back later saves.
  await flushSaves();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('openSampleCopy', () => {
  it.each(sampleBooks.map((s) => [s.id]))(
    'makes %s a Turkish book, first and open, in an English interface',
    (id) => {
      const s = sample(id);
      const template = s.template ? findTemplate(s.template) : undefined;
      const notes = templateNotes[s.template ?? ''] ?? templateNotes[`sample:${s.id}`];
      libraryStore.setState({ books: [older], activeBookId: older.id });

      openSampleCopy(s);

      const [book, next] = state().books;
      expect(next).toBe(older);
      expect(state().activeBookId).toBe(book.id);
      expect(book).toMatchObject({
        title: s.title,
        author: s.author,
        lang: 'tr',
        genre: template?.genre ?? 'roman',
        metaDirty: true,
        orderDirty: true,
      });
      expect(book.template).toBe(template?.id);
      expect(book.activeId).toBe(book.items[0].id);
      expect(shape(book)).toEqual([
        { kind: 'chapter', title: '', body: s.body, level: undefined, dirty: true },
        ...(template?.items ?? []).map(({ k, t: [tr] }) =>
          k === 'part'
            ? { kind: 'part', title: tr, body: '', level: undefined, dirty: true }
            : k === 'scene'
              ? { kind: 'chapter', title: '', body: '', level: 2, dirty: true }
              : {
                  kind: 'chapter',
                  title: '',
                  body: chapterWithGuide(tr, guideFor(tr)?.[0]),
                  level: undefined,
                  dirty: true,
                },
        ),
        ...notes.map(([trTitle, , trText]) => ({
          kind: 'chapter',
          title: NOTE_TITLE,
          body: chapterWithGuide(trTitle, trText),
          level: undefined,
          dirty: true,
        })),
      ]);
      expect(state().saving).toBe(true);
    },
  );

  it('gives the article copy Turkish chapters from Özet to Kaynakça and the four notes', () => {
    openSampleCopy(sample('article'));
    const bodies = state().books[0].items.map((item) => item.body.split('\n')[0]);
    expect(bodies.slice(1)).toEqual([
      '# Özet',
      '# Giriş',
      '# Kuramsal çerçeve',
      '# Yöntem',
      '# Bulgular',
      '# Tartışma',
      '# Sonuç',
      '# Kaynakça',
      '# Araştırma sorusu',
      '# Okuma notları',
      '# Veri ve yöntem',
      '# Dergi ve biçim',
    ]);
    expect(state().books[0].items[8].body).toContain('<!-- Metinde atıf yaptığın her kaynağı');
  });

  it('keeps a story copy to its page and notes, without the starter chapter', () => {
    openSampleCopy(sample('lighthouse'));
    const book = state().books[0];
    expect(book.items.map((item) => item.title)).toEqual(['', NOTE_TITLE, NOTE_TITLE, NOTE_TITLE]);
    expect(book.items.some((item) => item.body.includes('Chapter one'))).toBe(false);
    expect(book.template).toBeUndefined();
  });

  it('asks for one write for both of its store changes', async () => {
    openSampleCopy(sample('textbook'));
    await vi.advanceTimersByTimeAsync(SAVE_DELAY + 50);
    expect(write).toHaveBeenCalledTimes(1);
    const plan = write.mock.calls[0][2];
    const saved = plan.puts.find((part) => part.key.endsWith('/book/' + plan.root.books[0]))?.value as Book;
    expect(saved.title).toBe('Hikâye Yazmaya Giriş');
  });

  it('makes an independent book each time', () => {
    openSampleCopy(sample('guide'));
    openSampleCopy(sample('guide'));
    const [second, first] = state().books;
    expect(second.id).not.toBe(first.id);
    const firstIds = new Set(first.items.map((item) => item.id));
    expect(second.items.some((item) => firstIds.has(item.id))).toBe(false);
    expect(state().activeBookId).toBe(second.id);
  });
});
