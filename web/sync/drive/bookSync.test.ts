import 'fake-indexeddb/auto';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DriveService, StandInFile } from '../../../tests/standins/drive-service.mjs';
import { defaultLibrary, libraryStore, type AccountUser, type Book, type BookItem } from '../../store';
import { installLineXhr, type TestLine } from '../../testing/lineXhr';
import { installStandInShell, useStandInDrive, type StandInShell } from './testStandIn';

let drive: DriveService;
let shell: StandInShell;
let sync: typeof import('./engine');
let writer = '';
let accounts = 0;

beforeAll(async () => {
  drive = await useStandInDrive();
  shell = installStandInShell(drive);
  sync = await import('./engine');
});

afterAll(async () => {
  shell.remove();
  await drive.stop();
});

// Every test writes to a Drive of its own, so no test sees another's files.
beforeEach(() => {
  accounts += 1;
  writer = `writer${accounts}@example.com`;
  shell.account = writer;
  sync.clearGoogleToken();
  drive.setLatency(0);
});

const ACCOUNT: AccountUser = { id: 'acct-1', name: 'Writer' };

function chapter(id: string, body: string, extra: Partial<BookItem> = {}): BookItem {
  return { id, kind: 'chapter', title: '', body, updated: 0, versions: [], ...extra };
}

function setLibrary(books: Book[], account: AccountUser | null = null): void {
  libraryStore.setState({
    ...defaultLibrary,
    books,
    activeBookId: books[0]?.id ?? null,
    owner: account?.id ?? null,
    account,
    driveTrash: [],
    ready: true,
  });
}

function newBook(id: string, bodies: string[]): Book {
  const items = bodies.map((body, at) => chapter(`${id}-c${at + 1}`, body));
  return { id, title: 'Kitap ' + id, author: 'Yazar', created: 0, items, activeId: items[0].id };
}

async function pass(): Promise<void> {
  await sync.getGoogleToken(false);
  await sync.runDrivePass(() => undefined);
}

const theBook = (id = 'b1') => libraryStore.getState().books.find((book) => book.id === id)!;
const item = (id: string, bookId = 'b1') => theBook(bookId).items.find((entry) => entry.id === id)!;
const live = () => drive.files(writer).filter((file) => !file.trashed);
const chapterFile = (id: string) => live().find((file) => file.appProperties?.qbId === id)!;
const text = (file: StandInFile) => file.content.toString('utf8');
const writes = () =>
  drive.requests.filter((request) => request.method !== 'GET' && request.method !== 'OPTIONS').length;

/** What another device leaves in Drive after it edited a chapter. */
function editInDrive(id: string, body: string): void {
  drive.changeFile(writer, chapterFile(id).id, { content: body });
}

describe('two-way mode (no account)', () => {
  it('lays the book out in Drive, and a second pass with nothing changed writes nothing', async () => {
    setLibrary([newBook('b1', ['# One\n\nfirst', '# Two\n\nsecond'])]);
    await pass();
    const root = live().find((file) => file.appProperties?.qbRoot === '1')!;
    const folder = live().find(
      (file) => file.appProperties?.qbBook === 'b1' && file.parents.includes(root.id),
    )!;
    expect(folder.name).toBe('Kitap b1');
    expect(chapterFile('b1-c1')).toMatchObject({ name: '01-One.md', parents: [folder.id] });
    expect(text(chapterFile('b1-c2'))).toBe('# Two\n\nsecond');
    const meta = live().find((file) => file.appProperties?.qbKind === 'meta')!;
    expect(JSON.parse(text(meta))).toMatchObject({ format: 'quillborne-book', id: 'b1', title: 'Kitap b1' });
    expect(sync.driveSyncPending()).toBe(false);

    const before = writes();
    const requestsBefore = drive.requests.length;
    await pass();
    expect(writes()).toBe(before);
    // One listing for the root, one for the book folders, one for the book's folder.
    expect(drive.requests.length - requestsBefore).toBe(3);
  });

  it('takes a chapter changed only in Drive, keeping the old text as a "drive" version', async () => {
    setLibrary([newBook('b1', ['# One\n\nmine'])]);
    await pass();
    const tick = libraryStore.getState().remoteTick;
    editInDrive('b1-c1', '# One\n\ntheirs');
    await pass();
    expect(item('b1-c1')).toMatchObject({ body: '# One\n\ntheirs', dirty: true });
    expect(item('b1-c1').versions[0]).toMatchObject({ body: '# One\n\nmine', label: 'drive' });
    expect(libraryStore.getState().remoteTick).toBe(tick + 1);
  });

  it('keeps both texts when a chapter changed on both sides; the copy goes up marked', async () => {
    setLibrary([newBook('b1', ['# One\n\nbase', '# Two'])]);
    await pass();
    editInDrive('b1-c1', '# One\n\ntheirs');
    libraryStore.getState().setBody('b1-c1', '# One\n\nmine');
    await pass();
    const [first, copy, second] = theBook().items;
    expect(first.body).toBe('# One\n\ntheirs');
    expect(copy).toMatchObject({ title: '__conflict__', body: '# One\n\nmine' });
    expect(second.id).toBe('b1-c2');
    await pass();
    expect(chapterFile(copy.id)).toMatchObject({
      name: '02-One (çakışan kopya).md',
      appProperties: { qbConflict: '1' },
    });
    // Moving the second chapter down a place renames its file.
    expect(chapterFile('b1-c2').name).toBe('03-Two.md');
  });

  it('accepting a copy clears its mark in Drive, and the other device accepts it too', async () => {
    setLibrary([newBook('b1', ['# One\n\nbase'])]);
    await pass();
    editInDrive('b1-c1', '# One\n\ntheirs');
    libraryStore.getState().setBody('b1-c1', '# One\n\nmine');
    await pass();
    await pass();
    const copyId = theBook().items[1].id;
    const otherDevice = structuredClone(theBook());

    libraryStore.getState().renameItem(copyId, '');
    await pass();
    expect(chapterFile(copyId).name).toBe('02-One.md');
    expect(chapterFile(copyId).appProperties?.qbConflict).toBeUndefined();

    setLibrary([otherDevice]);
    expect(item(copyId).title).toBe('__conflict__');
    await pass();
    expect(item(copyId).title).toBe('');
  });

  it('keeps a chapter whose file was deleted in Drive: unchanged, in the item trash; changed, uploaded', async () => {
    setLibrary([newBook('b1', ['# One\n\nthe only copy', '# Two', '# Three'])]);
    await pass();
    drive.changeFile(writer, chapterFile('b1-c1').id, { trashed: true });
    drive.changeFile(writer, chapterFile('b1-c2').id, { trashed: true });
    libraryStore.getState().setBody('b1-c2', '# Two\n\nedited here');
    await pass();
    expect(theBook().items.map((entry) => entry.id)).toEqual(['b1-c1', 'b1-c2', 'b1-c3']);
    expect(item('b1-c1')).toMatchObject({ body: '# One\n\nthe only copy', trashed: expect.any(Number) });
    expect(text(chapterFile('b1-c2'))).toBe('# Two\n\nedited here');
    // The next pass puts the trashed chapter back in Drive, marked trashed in the document.
    await pass();
    expect(text(chapterFile('b1-c1'))).toBe('# One\n\nthe only copy');
    const meta = live().find((file) => file.appProperties?.qbKind === 'meta')!;
    expect(JSON.parse(text(meta)).items[0]).toMatchObject({ id: 'b1-c1', trashed: expect.any(Number) });
    expect(sync.driveSyncPending()).toBe(false);
  });

  /** Two devices on one Drive, passing in turn: each keeps its own library between its passes. */
  async function twoDevices(bodies: string[]) {
    setLibrary([newBook('b1', bodies)]);
    await pass();
    const devices = { one: structuredClone(theBook()), two: structuredClone(theBook()) };
    const on = async (name: 'one' | 'two', work: () => unknown = () => undefined) => {
      setLibrary([devices[name]]);
      await work();
      await pass();
      devices[name] = structuredClone(theBook());
    };
    return { devices, on };
  }
  const renames = () =>
    drive.requests.filter((request) => request.method === 'PATCH' && request.path.startsWith('/drive/'))
      .length;

  it('a chapter deleted for good on one device goes on the other too, and no file is renamed back', async () => {
    const { devices, on } = await twoDevices(['# One', '# Two', '# Three']);
    await on('one', () => libraryStore.getState().purgeItem('b1-c1'));
    const settled = renames();
    await on('two');
    expect(devices.two.items.map((entry) => entry.id)).toEqual(['b1-c2', 'b1-c3']);
    for (const name of ['one', 'two', 'one', 'two'] as const) await on(name);
    expect(renames()).toBe(settled);
    expect([chapterFile('b1-c2').name, chapterFile('b1-c3').name]).toEqual(['01-Two.md', '02-Three.md']);
  });

  it('a move on one device renames the files once; the other device takes the order without renaming', async () => {
    const { devices, on } = await twoDevices(['# One', '# Two', '# Three']);
    await on('one', () => libraryStore.getState().moveItem('b1-c3', 'b1-c1'));
    const settled = renames();
    for (const name of ['two', 'one', 'two'] as const) await on(name);
    expect(devices.two.items.map((entry) => entry.id)).toEqual(['b1-c3', 'b1-c1', 'b1-c2']);
    expect(renames()).toBe(settled);
  });

  it('a conflict copy stays right after its chapter on the other device', async () => {
    const { devices, on } = await twoDevices(['# One\n\nbase', '# Two']);
    await on('one', () => libraryStore.getState().setBody('b1-c1', '# One\n\nfrom one'));
    await on('two', () => libraryStore.getState().setBody('b1-c1', '# One\n\nfrom two'));
    const order = ['b1-c1', devices.two.items[1].id, 'b1-c2'];
    expect(devices.two.items.map((entry) => entry.id)).toEqual(order);
    // One reads two's document before the copy's file is in Drive, then adopts the file.
    await on('one');
    await on('two');
    for (const name of ['one', 'two', 'one'] as const) await on(name);
    for (const device of [devices.one, devices.two]) {
      expect(device.items.map((entry) => entry.id)).toEqual(order);
      expect(device.items[1]).toMatchObject({ title: '__conflict__', body: '# One\n\nfrom two' });
    }
  });

  it("turns another device's book folder into a book with its chapters, parts and details", async () => {
    setLibrary([newBook('b1', ['# Mine'])]);
    await pass();
    const other = newBook('b2', ['# Elsewhere one', '# Elsewhere two']);
    other.items.unshift({ id: 'p1', kind: 'part', title: 'Part One', body: '', updated: 0, versions: [] });
    other.author = 'Other';
    const mine = theBook();
    setLibrary([other]);
    await pass();
    setLibrary([mine]);
    await pass();
    const adopted = theBook('b2');
    expect(adopted).toMatchObject({ title: 'Kitap b2', author: 'Other' });
    expect(adopted.items.map((entry) => [entry.id, entry.body])).toEqual([
      ['p1', ''],
      ['b2-c1', '# Elsewhere one'],
      ['b2-c2', '# Elsewhere two'],
    ]);
    expect(adopted.items[0].title).toBe('Part One');
  });

  it('after the links were dropped, keeps parts added here and links equal chapters without uploads', async () => {
    setLibrary([newBook('b1', ['# One\n\ntext', '# Two\n\ntext'])]);
    await pass();
    sync.dropDriveLinks({ keepTrash: true });
    libraryStore.getState().patch((state) => ({
      books: state.books.map((book) => ({
        ...book,
        items: [
          { id: 'new-part', kind: 'part', title: 'Added offline', body: '', updated: 0, versions: [] },
          ...book.items,
        ],
      })),
    }));
    const uploadsBefore = drive.requests.filter((request) => request.path.startsWith('/upload')).length;
    await pass();
    expect(theBook().items.map((entry) => entry.id)).toEqual(['new-part', 'b1-c1', 'b1-c2']);
    const uploads =
      drive.requests.filter((request) => request.path.startsWith('/upload')).length - uploadsBefore;
    // The chapters were equal; only the merged metadata document goes up.
    expect(uploads).toBe(1);
    const meta = live().find((file) => file.appProperties?.qbKind === 'meta')!;
    expect(JSON.parse(text(meta)).items.map((entry: { id: string }) => entry.id)).toEqual([
      'new-part',
      'b1-c1',
      'b1-c2',
    ]);
  });

  it('trashes queued ids: a 404 counts as done, a 500 ends the pass and stays queued', async () => {
    setLibrary([newBook('b1', ['# One'])]);
    await pass();
    const doomed = chapterFile('b1-c1').id;
    libraryStore.setState({ driveTrash: ['gone-for-good', doomed] });
    drive.failNext({ status: 500, method: 'PATCH', path: doomed });
    await expect(pass()).rejects.toMatchObject({ status: 500 });
    expect(libraryStore.getState().driveTrash).toEqual([doomed]);
    await pass();
    expect(libraryStore.getState().driveTrash).toEqual([]);
    expect(drive.file(writer, doomed).trashed).toBe(true);
  });
});

describe('a chapter whose file left Drive outside the program', () => {
  const byAnotherTool = {
    'was trashed in Drive': (file: StandInFile) => drive.changeFile(writer, file.id, { trashed: true }),
    'was deleted for good': (file: StandInFile) => drive.deleteFile(writer, file.id),
    'was re-created by another tool': (file: StandInFile) => {
      drive.deleteFile(writer, file.id);
      drive.putFile(writer, { name: file.name, parents: file.parents, content: text(file) });
    },
  };

  it.each(Object.entries(byAnotherTool))(
    '%s: the chapter goes to the item trash and the writer is told which one',
    async (_how, remove) => {
      sync.useDriveTrashedChapters.setState({ chapters: [] });
      setLibrary([newBook('b1', ['# One\n\nthe only copy', '# Two', '# Old\n\nalready binned'])]);
      libraryStore.getState().trashItem('b1-c3');
      await pass();
      remove(chapterFile('b1-c1'));
      remove(chapterFile('b1-c3'));
      await pass();
      expect(item('b1-c1')).toMatchObject({ body: '# One\n\nthe only copy', trashed: expect.any(Number) });
      // A chapter that was in the trash already changes nothing the writer sees.
      expect(sync.useDriveTrashedChapters.getState().chapters).toEqual([
        { owner: null, bookId: 'b1', itemId: 'b1-c1' },
      ]);
      await pass();
      expect(text(chapterFile('b1-c1'))).toBe('# One\n\nthe only copy');
      expect(sync.useDriveTrashedChapters.getState().chapters).toHaveLength(1);
    },
  );
});

describe('a Drive request that never answers, through the scheduler', () => {
  afterEach(() => {
    vi.useRealTimers();
    sync.driveStatusStore.setState({ status: 'off' });
  });

  const status = () => sync.driveStatusStore.getState().status;

  it.each([
    ['an upload', { method: 'PATCH', path: '/upload/', afterHeaders: false }],
    ['an upload carried out whose answer stops', { method: 'PATCH', path: '/upload/', afterHeaders: true }],
    ['a listing', { method: 'GET', path: '/drive/v3/files', afterHeaders: false }],
  ])(
    '%s: the pass fails after the limit, and the retry takes the text to Drive by itself',
    async (_label, hang) => {
      setLibrary([newBook('b1', ['# One\n\nfirst'])]);
      await pass();
      sync.driveStatusStore.setState({ status: 'idle' });
      libraryStore.getState().setBody('b1-c1', '# One\n\nfirst, then more');
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
      const sent = drive.requests.length;
      drive.hangNext(hang);
      const stalled = sync.runDriveSync();
      expect(status()).toBe('syncing');
      // Once the service holds the request, its time limit runs.
      await vi.waitFor(() =>
        expect(
          drive.requests
            .slice(sent)
            .some((request) => request.method === hang.method && request.path.startsWith(hang.path)),
        ).toBe(true),
      );
      await vi.advanceTimersByTimeAsync(sync.DRIVE_REQUEST_LIMIT_MS);
      await stalled;
      expect(status()).toBe('error');
      expect(text(chapterFile('b1-c1'))).toBe(
        hang.afterHeaders ? '# One\n\nfirst, then more' : '# One\n\nfirst',
      );

      const failedAt = drive.requests.length;
      await vi.advanceTimersByTimeAsync(sync.RETRY_FIRST_MS - 1);
      expect(drive.requests.length).toBe(failedAt);
      await vi.advanceTimersByTimeAsync(1);
      await vi.waitFor(() => expect(status()).toBe('idle'));
      expect(text(chapterFile('b1-c1'))).toBe('# One\n\nfirst, then more');
      // An upload the service carried out before its answer stalled is not made twice.
      expect(live().filter((file) => file.appProperties?.qbKind === 'chapter')).toHaveLength(1);
      expect(theBook().items.map((entry) => entry.id)).toEqual(['b1-c1']);
      expect(sync.driveSyncPending()).toBe(false);
    },
  );
});

describe('mirror mode (an account signed in)', () => {
  it('two devices settle: after each has passed once, nothing is uploaded again', async () => {
    const book = newBook('b1', ['# One\n\nsame', '# Two\n\nsame']);
    setLibrary([structuredClone(book)], ACCOUNT);
    await pass();
    const deviceA = structuredClone(theBook());
    setLibrary([structuredClone(book)], ACCOUNT);
    await pass();
    const deviceB = structuredClone(theBook());
    const uploads = () => drive.requests.filter((request) => request.path.startsWith('/upload')).length;
    const before = uploads();
    for (const device of [deviceA, deviceB, deviceA, deviceB]) {
      setLibrary([structuredClone(device)], ACCOUNT);
      await pass();
      Object.assign(device, structuredClone(theBook()));
    }
    expect(uploads()).toBe(before);
  });

  it('overwrites a chapter changed in Drive, recreates a deleted one, and adopts nothing', async () => {
    setLibrary([newBook('b1', ['# One\n\nmine', '# Two'])], ACCOUNT);
    await pass();
    editInDrive('b1-c1', '# One\n\ntheirs');
    drive.changeFile(writer, chapterFile('b1-c2').id, { trashed: true });
    drive.putFile(writer, {
      name: '03-x.md',
      parents: chapterFile('b1-c1').parents,
      appProperties: { qbId: 'foreign', qbKind: 'chapter' },
      content: '# Foreign',
    });
    await pass();
    expect(text(chapterFile('b1-c1'))).toBe('# One\n\nmine');
    expect(text(chapterFile('b1-c2'))).toBe('# Two');
    expect(theBook().items.map((entry) => entry.id)).toEqual(['b1-c1', 'b1-c2']);
    const root = live().find((file) => file.appProperties?.qbRoot);
    expect(root?.appProperties?.qbRoot).toBe('acct:acct-1');
  });
});

describe('a pass that must stop', () => {
  it('writes nothing after its check fails', async () => {
    setLibrary([newBook('b1', ['# One']), newBook('b2', ['# Two'])]);
    let allowed = true;
    await sync.getGoogleToken(false);
    const stopped = sync.runDrivePass(() => {
      if (!allowed) throw sync.driveFailure(sync.DISCONNECTED);
    });
    // Stop it as soon as the first book folder exists.
    while (!live().some((file) => file.appProperties?.qbBook)) await new Promise((r) => setTimeout(r, 5));
    allowed = false;
    const countAt = writes();
    await expect(stopped).rejects.toThrow('disconnected');
    expect(writes()).toBeLessThanOrEqual(countAt + 1);
    expect(theBook('b2').drive).toBeUndefined();
  });
});

describe('a book Drive refuses', () => {
  afterEach(() => sync.unsentDriveBooks.store.setState({ owner: null, books: [] }));

  function editAll(text: string): void {
    for (const bookId of ['b1', 'b2', 'b3']) {
      libraryStore.setState({ activeBookId: bookId });
      libraryStore.getState().setBody(`${bookId}-c1`, `# ${bookId}\n\n${text}`);
    }
  }

  const uploaded = (from: number) =>
    drive.requests
      .slice(from)
      .filter((entry) => entry.path.startsWith('/upload/'))
      .map((entry) => live().find((file) => entry.path.endsWith('/' + file.id))?.appProperties?.qbId);

  it('holds back none of the books behind it, is named until it goes, and goes last on the next pass', async () => {
    setLibrary([newBook('b1', ['# b1']), newBook('b2', ['# b2']), newBook('b3', ['# b3'])]);
    await pass();
    editAll('edited');
    drive.failNext({ status: 500, method: 'PATCH', path: chapterFile('b1-c1').id });
    let from = drive.requests.length;
    await expect(pass()).rejects.toThrow('drive 500');
    expect(uploaded(from)).toEqual(['b1-c1', 'b2-c1', 'b3-c1']);
    expect(text(chapterFile('b3-c1'))).toBe('# b3\n\nedited');
    expect(sync.unsentDriveBooks.of(null)).toEqual([{ bookId: 'b1', reason: 'refused', status: 500 }]);

    editAll('edited again');
    from = drive.requests.length;
    await pass();
    expect(uploaded(from)).toEqual(['b2-c1', 'b3-c1', 'b1-c1']);
    expect(text(chapterFile('b1-c1'))).toBe('# b1\n\nedited again');
    expect(sync.unsentDriveBooks.of(null)).toEqual([]);
  });

  it('ends the pass at once when Drive asks for a wait, which holds for every book', async () => {
    setLibrary([newBook('b1', ['# b1']), newBook('b2', ['# b2']), newBook('b3', ['# b3'])]);
    await pass();
    editAll('edited');
    drive.failNext({ status: 429, method: 'PATCH', path: chapterFile('b1-c1').id, retryAfter: '5' });
    const from = drive.requests.length;
    await expect(pass()).rejects.toThrow('drive 429');
    expect(uploaded(from)).toEqual(['b1-c1']);
    expect(sync.unsentDriveBooks.of(null)).toEqual([{ bookId: 'b1', reason: 'refused', status: 429 }]);
  });
});

// A slow line: the stand-in reads request bodies and writes answers at about 50 KB/s, and the request
// limit is shortened to a second, so that a chapter whose transfer takes several limits stands for a
// manuscript whose transfer takes longer than the real half minute.
const LINE_BYTES_PER_S = 51_200;
const SLOW_LIMIT_MS = 1_000;
/** A chapter whose transfer takes about six limits on the line. */
const BIG = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(6_500);
const transferMs = (Buffer.byteLength(BIG) / LINE_BYTES_PER_S) * 1000;

describe('a big chapter on a slow line', () => {
  beforeEach(async () => {
    // Two books laid out in Drive over a fast line: the big one first, a small one behind it.
    setLibrary([newBook('big', ['# Draft']), newBook('small', ['# Small\n\nshort'])]);
    sync.driveStatusStore.setState({ status: 'idle' });
    await sync.runDriveSync();
    expect(sync.driveStatusStore.getState().status).toBe('idle');
  });

  afterEach(() => {
    sync.setDriveRequestLimit();
    drive.setLineRate(0);
    // No retry of a failed pass runs into the next test.
    sync.driveStatusStore.setState({ status: 'off' });
  });

  /** The writer opens the book and types into its chapter. */
  function edit(bookId: string, body: string): void {
    libraryStore.setState({ activeBookId: bookId });
    libraryStore.getState().setBody(`${bookId}-c1`, body);
  }

  /** One pass over the slow line with the short limit; the stand-in's log from its start. */
  async function slowPass() {
    sync.setDriveRequestLimit(SLOW_LIMIT_MS);
    drive.setLineRate(LINE_BYTES_PER_S);
    const from = drive.requests.length;
    const start = Date.now();
    await sync.runDriveSync();
    return { start, log: drive.requests.slice(from) };
  }

  it.each([
    [
      'goes up',
      () => edit('big', BIG),
      (log: typeof drive.requests) => log.findIndex((entry) => entry.requestBytes > BIG.length),
    ],
    [
      'comes down from another device',
      () => drive.changeFile(writer, chapterFile('big-c1').id, { content: BIG }),
      (log: typeof drive.requests) => log.findIndex((entry) => entry.responseBytes >= BIG.length),
    ],
  ])(
    '%s whole in one pass, and the small book behind it follows in the same pass',
    async (_label, change, bigTransfer) => {
      change();
      edit('small', '# Small\n\nshort, then edited');
      const { start, log } = await slowPass();

      expect(sync.driveStatusStore.getState().status).toBe('idle');
      expect(text(chapterFile('big-c1'))).toBe(BIG);
      expect(item('big-c1', 'big').body).toBe(BIG);
      expect(text(chapterFile('small-c1'))).toBe('# Small\n\nshort, then edited');
      const big = bigTransfer(log);
      const small = log.findIndex(
        (entry) => entry.path === `/upload/drive/v3/files/${chapterFile('small-c1').id}`,
      );
      expect(big).toBeGreaterThanOrEqual(0);
      expect(small).toBeGreaterThan(big);
      // The big transfer took at least its time on the line, and everything was over within twice it.
      expect(log[small].receivedAt - start).toBeGreaterThanOrEqual(transferMs * 0.9);
      expect(log[small].receivedAt - start).toBeLessThanOrEqual(transferMs * 2);
      expect(log.some((entry) => entry.aborted)).toBe(false);
    },
  );

  it('a request that never answers on the slow line still fails after about the limit', async () => {
    edit('small', '# Small\n\nshort, then edited');
    drive.hangNext({ method: 'PATCH', path: '/upload/' });
    let failedAt = 0;
    const unsubscribe = sync.driveStatusStore.subscribe((state) => {
      if (state.status === 'error' && failedAt === 0) failedAt = Date.now();
    });
    const { log } = await slowPass();
    unsubscribe();
    expect(sync.driveStatusStore.getState().status).toBe('error');
    const held = log.find((entry) => entry.method === 'PATCH' && entry.path.startsWith('/upload/'))!;
    await vi.waitFor(() => expect(held.aborted).toBe(true));
    expect(failedAt - held.receivedAt).toBeGreaterThanOrEqual(SLOW_LIMIT_MS * 0.9);
    // Far short of the time a big body would be given: a small request is held for the limit only.
    expect(failedAt - held.receivedAt).toBeLessThan(SLOW_LIMIT_MS + 5_000);
  });
});

// A line slower than the allowance a big body gets before its answer (6,000 B/s against 8,192): the
// page's XMLHttpRequest carries bodies at the line's speed and shows their progress, as a browser's
// does on such a line.
const SLOWER_BYTES_PER_S = 6_000;
/** A chapter whose time on that line is about ten limits, and longer than its old allowance. */
const MANUSCRIPT = '# Manuscript\n\n' + 'The long night of the imported draft went on. '.repeat(1_300);

describe('a big chapter on a line slower than its allowance assumes', () => {
  const line: TestLine = { bytesPerSecond: 0, stopped: false };
  let removeXhr: () => void;

  beforeAll(() => {
    removeXhr = installLineXhr(line);
  });

  afterAll(() => removeXhr());

  beforeEach(async () => {
    setLibrary([newBook('big', ['# Draft']), newBook('small', ['# Small\n\nshort'])]);
    sync.driveStatusStore.setState({ status: 'idle' });
    await sync.runDriveSync();
    expect(sync.driveStatusStore.getState().status).toBe('idle');
  });

  afterEach(() => {
    line.bytesPerSecond = 0;
    line.stopped = false;
    sync.setDriveRequestLimit();
    drive.setLineRate(0);
    sync.driveStatusStore.setState({ status: 'off' });
    sync.unsentDriveBooks.store.setState({ owner: null, books: [] });
  });

  function edit(bookId: string, body: string): void {
    libraryStore.setState({ activeBookId: bookId });
    libraryStore.getState().setBody(`${bookId}-c1`, body);
  }

  /** One pass on the slower line with the short limit; the stand-in's log from its start. */
  async function slowerPass() {
    line.bytesPerSecond = SLOWER_BYTES_PER_S;
    sync.setDriveRequestLimit(SLOW_LIMIT_MS);
    drive.setLineRate(SLOWER_BYTES_PER_S);
    const from = drive.requests.length;
    await sync.runDriveSync();
    return drive.requests.slice(from);
  }

  const uploadOf = (log: typeof drive.requests, chapterId: string) =>
    log.filter((entry) => entry.path === `/upload/drive/v3/files/${chapterFile(chapterId).id}`);

  it('goes up whole while its bytes move, and the small book behind it follows in the same pass', async () => {
    edit('big', MANUSCRIPT);
    edit('small', '# Small\n\nshort, then edited');
    const log = await slowerPass();

    expect(sync.driveStatusStore.getState().status).toBe('idle');
    expect(text(chapterFile('big-c1'))).toBe(MANUSCRIPT);
    expect(text(chapterFile('small-c1'))).toBe('# Small\n\nshort, then edited');
    // The manuscript went once and was never cut.
    expect(uploadOf(log, 'big-c1')).toHaveLength(1);
    expect(log.some((entry) => entry.aborted)).toBe(false);
    expect(sync.unsentDriveBooks.of(null)).toEqual([]);
  }, 60_000);

  it('whose bytes stop fails after about the limit, is named, and the small book behind it still goes; the next pass brings it', async () => {
    edit('big', MANUSCRIPT);
    edit('small', '# Small\n\nshort, then edited');
    // The line carries the first seconds of the manuscript, then nothing more.
    let stoppedAt = 0;
    const stop = setTimeout(() => {
      line.stopped = true;
      stoppedAt = Date.now();
    }, 2_000);
    const pass = slowerPass();
    await vi.waitFor(() => expect(sync.unsentDriveBooks.of(null)).toHaveLength(1));
    const namedAt = Date.now();
    await pass;
    clearTimeout(stop);

    expect(sync.unsentDriveBooks.of(null)).toEqual([{ bookId: 'big', reason: 'timed_out' }]);
    expect(stoppedAt).toBeGreaterThan(0);
    // The last piece went up to a tenth of a second before the line stopped.
    expect(namedAt - stoppedAt).toBeGreaterThanOrEqual(SLOW_LIMIT_MS * 0.5);
    // Short of the allowance the whole body would get (over seven seconds): the line's silence counts.
    expect(namedAt - stoppedAt).toBeLessThan(SLOW_LIMIT_MS + 4_000);
    expect(text(chapterFile('small-c1'))).toBe('# Small\n\nshort, then edited');
    expect(text(chapterFile('big-c1'))).toBe('# Draft');
    expect(sync.driveStatusStore.getState().status).toBe('error');

    // The line moves again: the next pass takes the small book first and brings the big one.
    line.stopped = false;
    edit('small', '# Small\n\nedited once more');
    const log = await slowerPass();
    const small = log.indexOf(uploadOf(log, 'small-c1')[0]);
    const big = log.indexOf(uploadOf(log, 'big-c1')[0]);
    expect(small).toBeGreaterThanOrEqual(0);
    expect(big).toBeGreaterThan(small);
    expect(text(chapterFile('big-c1'))).toBe(MANUSCRIPT);
    expect(sync.unsentDriveBooks.of(null)).toEqual([]);
    expect(sync.driveStatusStore.getState().status).toBe('idle');
  }, 60_000);
});
