import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { database } from './database';
import { migrateFirstLayout } from './libraryMigration';
import { libraryStorage, planWrite, rootKey } from './libraryStorage';
import { defaultLibrary, type Book, type BookItem, type LibrarySnapshot } from '../records/model';

const KEY = 'quillborne:platform:v1:guest';
const ROOT = 'quillborne:library:v2/guest';
const item = (id: string, versions = 0): BookItem => ({
  id,
  kind: 'chapter',
  title: '',
  body: 'text of ' + id,
  updated: 1,
  versions: Array.from({ length: versions }, (_, n) => ({ t: n, body: 'old ' + n })),
});
const book = (id: string, items: BookItem[]): Book => ({
  id,
  title: id,
  author: '',
  created: 0,
  items,
  activeId: items[0].id,
});
const library = (books: Book[]): LibrarySnapshot => ({ ...defaultLibrary, books });

describe('planWrite', () => {
  const base = library([book('A', [item('a1', 2), item('a2')]), book('B', [item('b1', 1)])]);
  const [a, b] = base.books;

  it.each([
    ['nothing changed: the root only', base, [], []],
    [
      'a new text: its book’s small record and that text, no versions',
      library([{ ...a, items: [{ ...a.items[0], body: 'new' }, a.items[1]] }, b]),
      [ROOT + '/book/A', ROOT + '/text/A/a1'],
      [],
    ],
    [
      'a new version: its book and that item’s versions',
      library([{ ...a, items: [a.items[0], { ...a.items[1], versions: [{ t: 9, body: 'v' }] }] }, b]),
      [ROOT + '/book/A', ROOT + '/versions/A/a2'],
      [],
    ],
    [
      'an item purged: its versions go',
      library([{ ...a, items: [a.items[1]] }, b]),
      [ROOT + '/book/A'],
      [ROOT + '/text/A/a1', ROOT + '/versions/A/a1'],
    ],
    [
      'a book purged: its record and versions go',
      library([a]),
      [],
      [ROOT + '/book/B', ROOT + '/text/B/b1', ROOT + '/versions/B/b1'],
    ],
  ])('%s', (_name, next, puts, dels) => {
    const plan = planWrite(KEY, base, next);
    expect(plan.puts.map((part) => part.key)).toEqual(puts);
    expect(plan.dels).toEqual(dels);
    expect(plan.root.books).toEqual(next.books.map((x) => x.id));
  });

  it('keeps texts and versions out of the book records, and writes everything when nothing is known to be stored', () => {
    const plan = planWrite(KEY, null, base);
    expect(plan.puts.map((part) => part.key)).toEqual([
      ROOT + '/book/A',
      ROOT + '/text/A/a1',
      ROOT + '/versions/A/a1',
      ROOT + '/text/A/a2',
      ROOT + '/book/B',
      ROOT + '/text/B/b1',
      ROOT + '/versions/B/b1',
    ]);
    expect((plan.puts[0].value as Book).items.every((i) => !('versions' in i) && !('body' in i))).toBe(true);
  });

  it('keeps owners apart whatever their ids hold', () => {
    expect(rootKey('quillborne:platform:v1:a/b')).toBe('quillborne:library:v2/a%2Fb');
    expect(rootKey('quillborne:platform:v1:a/b')).not.toBe(rootKey('quillborne:platform:v1:a'));
  });
});

describe('libraryStorage.load', () => {
  it('reads back a library far larger than one slice of a read, as it was written', async () => {
    // Twelve chapters with twelve versions of 10,000 characters each: several slices, of every kind.
    const long = (seed: number) => `chapter ${seed} `.repeat(10_000 / 10).slice(0, 10_000);
    const items = Array.from({ length: 12 }, (_, n) => ({
      ...item('c' + n),
      body: long(n),
      versions: Array.from({ length: 12 }, (_, v) => ({ t: v, body: long(n * 100 + v) })),
    }));
    const written = library([
      book('A', items),
      book('B', [item('b1', 3), item('b2')]),
      book('C', [item('c')]),
    ]);
    const key = 'quillborne:platform:v1:slices';
    await expect(libraryStorage.commit(key, 0, planWrite(key, null, written))).resolves.toEqual({
      committed: true,
      rev: 1,
    });
    const read = await libraryStorage.load(key);
    expect(read?.rev).toBe(1);
    expect(read?.library).toEqual(written);
    // A generous bound: the database stand-in copies every record, and the machine may be busy.
  }, 30_000);

  it('turns no more than about a slice of characters into objects at once, after however many small texts', async () => {
    // Hundreds of short texts come before the version lists in key order: a count of records
    // measured on them took in every version list of the library in one request.
    const long = (seed: number) => `version ${seed} `.repeat(1_000).slice(0, 10_000);
    const written = library([
      book(
        'A',
        Array.from({ length: 330 }, (_, n) => ({
          ...item('c' + String(n).padStart(3, '0')),
          versions: n % 11 === 0 ? Array.from({ length: 10 }, (_, v) => ({ t: v, body: long(n + v) })) : [],
        })),
      ),
    ]);
    const key = 'quillborne:platform:v1:small-texts';
    await libraryStorage.commit(key, 0, planWrite(key, null, written));
    const slices: number[] = [];
    const getAll = IDBObjectStore.prototype.getAll;
    const spy = vi.spyOn(IDBObjectStore.prototype, 'getAll').mockImplementation(function (
      this: IDBObjectStore,
      ...args: Parameters<IDBObjectStore['getAll']>
    ) {
      const request = getAll.apply(this, args);
      request.addEventListener('success', () => {
        let chars = 0;
        for (const value of request.result as unknown[]) {
          if (typeof value === 'string') chars += value.length;
          else if (Array.isArray(value)) for (const version of value) chars += String(version.body).length;
        }
        slices.push(chars);
      });
      return request;
    });
    try {
      const read = await libraryStorage.load(key);
      expect(read?.library).toEqual(written);
    } finally {
      spy.mockRestore();
    }
    // Thirty version lists of 100,000 characters: three million in all, read in slices of about one.
    expect(slices.reduce((sum, chars) => sum + chars, 0)).toBeGreaterThan(3_000_000);
    expect(Math.max(...slices)).toBeLessThanOrEqual(1_000_000);
  }, 30_000);
});

describe('a library stored in the first layout', () => {
  // Larger than one slice of a read, so that the moved library is read back over slice boundaries.
  const long = (seed: number) => `chapter ${seed} `.repeat(10_000 / 10).slice(0, 10_000);
  const written = library([
    book(
      'A',
      Array.from({ length: 10 }, (_, n) => ({
        ...item('c' + n),
        body: long(n),
        versions: Array.from({ length: 12 }, (_, v) => ({ t: v, body: long(n * 100 + v) })),
      })),
    ),
    book('B', [item('b1', 3), item('b2')]),
  ]);

  /** Stands in for the engine's worker: runs the move in this thread, or fails as a worker may. */
  const workerThat = (how: 'moves' | 'fails' | 'cannot start') =>
    class {
      onmessage: ((event: { data: unknown }) => void) | null = null;
      onerror: (() => void) | null = null;
      onmessageerror: (() => void) | null = null;
      constructor() {
        if (how === 'cannot start') throw new DOMException('refused', 'SecurityError');
      }
      postMessage(key: string) {
        if (how === 'fails') setTimeout(() => this.onerror?.(), 0);
        else void migrateFirstLayout(key).then((moved) => this.onmessage?.({ data: moved }));
      }
      terminate() {}
    };

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['a worker moves it into the parted layout, and the page reads that', 'moves', false],
    ['without workers the page reads the value itself', 'none', true],
    ['a worker that fails leaves the page to read the value itself', 'fails', true],
    ['a worker that cannot start leaves the page to read the value itself', 'cannot start', true],
  ] as const)(
    '%s',
    async (name, how, legacy) => {
      const key = 'quillborne:platform:v1:' + encodeURIComponent(name);
      await database.set(key, written);
      vi.stubGlobal('Worker', how === 'none' ? undefined : workerThat(how));
      const read = await libraryStorage.load(key);
      expect(read?.library).toEqual(written);
      expect(read?.legacy).toBe(legacy);
      // The value goes only once the parted layout holds the library; read again, it is the same.
      expect((await database.get(key)) !== undefined).toBe(legacy);
      expect((await libraryStorage.load(key))?.library).toEqual(written);
    },
    30_000,
  );

  it('is not moved over a parted layout another page wrote first', async () => {
    const key = 'quillborne:platform:v1:raced';
    const newer = library([book('N', [item('n1')])]);
    await database.set(key, written);
    await libraryStorage.commit(key, 0, planWrite(key, null, newer));
    await expect(migrateFirstLayout(key)).resolves.toBe(true);
    const read = await libraryStorage.load(key);
    expect(read?.library).toEqual(newer);
    expect(read?.rev).toBe(1);
  });
});
