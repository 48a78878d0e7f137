import { describe, expect, it } from 'vitest';
import { BLANK_CHAPTER_BODY, type Book, type BookItem, type Version } from '../../store';
import { buildSyncRequest, type ServerItem, type SyncResponse } from './syncProtocol';
import { mergeSyncReply } from './syncMerge';
import { sentTextPrint } from './unanswered';

const NOW = 1_000_000;

function item(id: string, extra: Partial<BookItem> = {}): BookItem {
  return {
    id,
    kind: 'chapter',
    title: '',
    body: '# ' + id + '\n\nwords',
    updated: 1,
    versions: [],
    ...extra,
  };
}

function book(items: BookItem[], extra: Partial<Book> = {}): Book {
  return {
    id: 'b1',
    title: 'Book',
    author: 'Ann',
    genre: 'roman',
    created: 0,
    items,
    activeId: items[0]?.id ?? '',
    remote: true,
    cursor: 10,
    ...extra,
  };
}

function server(id: string, extra: Partial<ServerItem> = {}): ServerItem {
  return { id, kind: 'chapter', title: '', body: '# ' + id + '\n\nfrom the service', seq: 20, ...extra };
}

function reply(extra: Partial<SyncResponse> = {}): SyncResponse {
  return { accepted: {}, items: [], conflicts: [], cursor: 30, ...extra };
}

/** Sends `sent`, lets the writer change it while the request is away, then merges the reply. */
function merge(sent: Book, answer: SyncResponse, meanwhile: (book: Book) => Book = (b) => b) {
  const request = buildSyncRequest(sent);
  return mergeSyncReply(meanwhile(sent), request.sent, answer, NOW);
}

function editItem(id: string, change: Partial<BookItem>) {
  return (b: Book): Book => ({
    ...b,
    items: b.items.map((it) => (it.id === id ? { ...it, ...change, dirty: true } : it)),
  });
}

function find(b: Book, id: string): BookItem | undefined {
  return b.items.find((it) => it.id === id);
}

describe('accepted items', () => {
  it.each([
    ['nothing changed meanwhile', {}, false],
    ['the body changed meanwhile', { body: 'typed on' }, true],
    ['the title changed meanwhile', { title: '__note__' }, true],
    ['the level alone changed meanwhile', { level: 2 as const }, true],
  ])('take the new seq; %s leaves dirty %s', (_name, change, dirty) => {
    const sent = book([item('c1', { dirty: true, seq: 3 })]);
    const { book: merged } = merge(sent, reply({ accepted: { c1: 4 } }), editItem('c1', change));
    expect(find(merged, 'c1')).toMatchObject({ seq: 4, dirty });
  });

  it('leave an item that was not sent as it is, even when accepted names it', () => {
    const sent = book([item('c1', { seq: 3, dirty: false })]);
    const { book: merged } = merge(sent, reply({ accepted: { c1: 9 }, cursor: 10 }));
    expect(find(merged, 'c1')).toMatchObject({ seq: 3, dirty: false });
  });

  it('keep the deletion of an item purged while its request was away, at the accepted seq', () => {
    const sent = book([item('c1', { dirty: false, seq: 1 }), item('c2', { dirty: true, seq: 3 })]);
    const { book: merged } = merge(sent, reply({ accepted: { c2: 4 } }), (b) => ({
      ...b,
      items: [b.items[0]],
      removed: [{ id: 'c2', seq: 3 }],
    }));
    expect(merged.items.map((it) => it.id)).toEqual(['c1']);
    expect(merged.removed).toEqual([{ id: 'c2', seq: 4 }]);
  });
});

describe('refused items', () => {
  const sent = book([item('c1', { dirty: true, seq: 3, body: 'mine' })]);
  const refusal = reply({ conflicts: [{ id: 'c1' }], items: [server('c1', { body: 'theirs', seq: 5 })] });

  it('take the service version when unchanged since sent, keeping the local text as a sync version', () => {
    const { book: merged, openChanged } = merge(sent, refusal);
    expect(find(merged, 'c1')).toMatchObject({ body: 'theirs', seq: 5, dirty: false, updated: NOW });
    expect(find(merged, 'c1')!.versions).toEqual([{ t: NOW, body: 'mine', label: 'sync' }]);
    expect(openChanged).toBe(true);
  });

  it.each<[string, Book, SyncResponse, (b: Book) => Book, string[]]>([
    ['a refused text that gave way', sent, refusal, (b) => b, ['c1']],
    ['a refused text typed on meanwhile', sent, refusal, editItem('c1', { body: 'mine, more' }), []],
    ['a refused blank text', book([item('c1', { dirty: true, seq: 3, body: ' \n' })]), refusal, (b) => b, []],
    [
      'a refused text equal to the service’s',
      book([item('c1', { dirty: true, seq: 3, body: 'theirs' })]),
      refusal,
      (b) => b,
      [],
    ],
    [
      'a clean text another device changed',
      book([item('c1', { dirty: false, seq: 3, body: 'mine' })]),
      reply({ items: [server('c1', { body: 'theirs', seq: 5 })] }),
      (b) => b,
      [],
    ],
  ])('report %s among the replaced items as they stand', (_name, mine, answer, meanwhile, replaced) => {
    expect(merge(mine, answer, meanwhile).replaced).toEqual(replaced);
  });

  it('drop the oldest version when forty are kept already', () => {
    const versions: Version[] = Array.from({ length: 40 }, (_, n) => ({ t: 100 - n, body: 'v' + n }));
    const full = book([item('c1', { dirty: true, seq: 3, body: 'mine', versions })]);
    const kept = find(merge(full, refusal).book, 'c1')!.versions;
    expect(kept).toHaveLength(40);
    expect(kept[0]).toEqual({ t: NOW, body: 'mine', label: 'sync' });
    expect(kept.at(-1)).toEqual({ t: 62, body: 'v38' });
  });

  it('stay local and dirty when the body changed meanwhile', () => {
    const { book: merged, openChanged } = merge(sent, refusal, editItem('c1', { body: 'mine, more' }));
    expect(find(merged, 'c1')).toMatchObject({ body: 'mine, more', seq: 3, dirty: true });
    expect(openChanged).toBe(false);
  });

  it.each([
    ['a rename', { title: '' }, { title: '' }],
    ['a change of level', { level: 2 as const }, { level: 2 }],
  ])('keep %s made meanwhile and take only the service body', (_name, change, kept) => {
    const conflictCopy = book([item('c1', { dirty: true, seq: 3, body: 'mine', title: '__conflict__' })]);
    const answer = reply({
      conflicts: [{ id: 'c1' }],
      items: [server('c1', { body: 'theirs', title: '__conflict__', seq: 5 })],
    });
    const merged = find(merge(conflictCopy, answer, editItem('c1', change)).book, 'c1')!;
    expect(merged).toMatchObject({ body: 'theirs', seq: 5, dirty: true, ...kept });
    expect(merged.versions[0]).toMatchObject({ body: 'mine', label: 'sync' });
  });

  it('take the service version without a version when it holds the same text (a lost reply)', () => {
    const answer = reply({ conflicts: [{ id: 'c1' }], items: [server('c1', { body: 'mine', seq: 4 })] });
    const merged = find(merge(sent, answer).book, 'c1')!;
    expect(merged).toMatchObject({ body: 'mine', seq: 4, dirty: false, updated: 1, versions: [] });
  });
});

describe('refused items whose earlier request got no reply', () => {
  // FIRST went out, the service took it, the reply never came; the writer typed on, and the next
  // request went out on the old seq.
  const first = { kind: 'chapter' as const, title: '', body: 'FIRST' };
  const waiting = (extra: Partial<BookItem> = {}) =>
    book([
      item('c1', { dirty: true, seq: 3, body: 'FIRST SECOND', unanswered: [sentTextPrint(first)], ...extra }),
    ]);
  const refusedWith = (body: string) =>
    reply({ conflicts: [{ id: 'c1' }], items: [server('c1', { body, seq: 4 })] });

  it.each<[string, (b: Book) => Book, Partial<BookItem>]>([
    [
      'the writer’s newest text stays, to go out on the service’s seq',
      (b) => b,
      { body: 'FIRST SECOND', dirty: true },
    ],
    [
      'typing on meanwhile stays too',
      editItem('c1', { body: 'FIRST SECOND THIRD' }),
      { body: 'FIRST SECOND THIRD', dirty: true },
    ],
  ])('are this device’s own change: %s, with no version and no notice', (_name, meanwhile, kept) => {
    const { book: merged, openChanged, replaced } = merge(waiting(), refusedWith('FIRST'), meanwhile);
    const c1 = find(merged, 'c1')!;
    expect(c1).toMatchObject({ ...kept, seq: 4, versions: [] });
    expect(c1).not.toHaveProperty('unanswered');
    expect([openChanged, replaced]).toEqual([false, []]);
  });

  it('are clean at the service’s seq when the writer’s text is the one the service holds', () => {
    const merged = find(merge(waiting({ body: 'FIRST' }), refusedWith('FIRST')).book, 'c1')!;
    expect(merged).toMatchObject({ body: 'FIRST', seq: 4, dirty: false, versions: [] });
  });

  it('give way as before when the service holds another text, and are settled', () => {
    const { book: merged, replaced } = merge(waiting(), refusedWith('OTHER'));
    const c1 = find(merged, 'c1')!;
    expect(c1).toMatchObject({ body: 'OTHER', seq: 4, versions: [{ body: 'FIRST SECOND', label: 'sync' }] });
    expect(c1).not.toHaveProperty('unanswered');
    expect(replaced).toEqual(['c1']);
  });

  it('are told by the texts recorded apart from the items too, item by item', () => {
    const sent = waiting({ unanswered: undefined });
    const request = buildSyncRequest(sent);
    const own = mergeSyncReply(
      sent,
      request.sent,
      refusedWith('FIRST'),
      NOW,
      new Map([['c1', [{ print: sentTextPrint(first), changed: 0 }]]]),
    );
    expect(find(own.book, 'c1')).toMatchObject({ body: 'FIRST SECOND', dirty: true, seq: 4, versions: [] });
    expect(own.replaced).toEqual([]);
    // Another item's record says nothing of this one: the refusal is another device's change.
    const other = mergeSyncReply(
      sent,
      request.sent,
      refusedWith('FIRST'),
      NOW,
      new Map([['c2', [{ print: sentTextPrint(first), changed: 0 }]]]),
    );
    expect(find(other.book, 'c1')).toMatchObject({
      body: 'FIRST',
      versions: [{ body: 'FIRST SECOND', label: 'sync' }],
    });
    expect(other.replaced).toEqual(['c1']);
  });

  it('keep what is in doubt while no reply names the item', () => {
    const other = item('c2', { dirty: true, seq: 1, body: 'elsewhere' });
    const sent = book([...waiting().items, other]);
    const { book: merged } = merge(sent, reply({ accepted: { c2: 5 } }));
    expect(find(merged, 'c1')!.unanswered).toEqual([sentTextPrint(first)]);
    const accepted = merge(sent, reply({ accepted: { c1: 5, c2: 6 } })).book;
    expect(find(accepted, 'c1')).not.toHaveProperty('unanswered');
  });
});

describe('refused items whose service text another page of this device sent', () => {
  // This page sent FIRST (written at time 1) on the old seq; the service refused it with SECOND at
  // seq 4. `recorded` is what the record says of SECOND.
  const mine = item('c1', { dirty: true, seq: 2, body: 'FIRST', updated: 1 });
  const second = { kind: 'chapter' as const, title: '', body: 'SECOND' };
  const refused = reply({ conflicts: [{ id: 'c1' }], items: [server('c1', { body: 'SECOND', seq: 4 })] });

  it.each<[string, Record<string, number>, (b: Book) => Book, Partial<BookItem>, boolean]>([
    [
      'sent later and taken at this seq: the service’s text comes in with no version',
      { seq: 4, changed: 5 },
      (b) => b,
      { body: 'SECOND', seq: 4, dirty: false, versions: [] },
      false,
    ],
    [
      'sent later and still in doubt: the same',
      { changed: 5 },
      (b) => b,
      { body: 'SECOND', seq: 4, dirty: false, versions: [] },
      false,
    ],
    [
      'sent later, but the writer typed here meanwhile: this page’s text stays, on the service’s seq',
      { changed: 5 },
      editItem('c1', { body: 'FIRST AGAIN', updated: 6 }),
      { body: 'FIRST AGAIN', seq: 4, dirty: true, versions: [] },
      false,
    ],
    [
      'written before this page’s text: this page’s text stays, on the service’s seq',
      { changed: 0 },
      (b) => b,
      { body: 'FIRST', seq: 4, dirty: true, versions: [] },
      false,
    ],
    [
      'of unknown age (an older record): this page’s text stays, on the service’s seq',
      {},
      (b) => b,
      { body: 'FIRST', seq: 4, dirty: true, versions: [] },
      false,
    ],
    [
      'taken at another seq: another device’s text since, which wins with a version',
      { seq: 3, changed: 5 },
      (b) => b,
      { body: 'SECOND', seq: 4, dirty: false, versions: [{ t: NOW, body: 'FIRST', label: 'sync' }] },
      true,
    ],
  ])('%s', (_name, recorded, meanwhile, expected, foreign) => {
    const sent = book([mine]);
    const request = buildSyncRequest(sent);
    const merged = mergeSyncReply(
      meanwhile(sent),
      request.sent,
      refused,
      NOW,
      new Map([['c1', [{ print: sentTextPrint(second), ...recorded }]]]),
    );
    expect(find(merged.book, 'c1')).toMatchObject(expected);
    expect(merged.replaced).toEqual(foreign ? ['c1'] : []);
    // The open chapter's text changed under the editor when the service's text came in.
    expect(merged.openChanged).toBe(find(merged.book, 'c1')!.body !== find(meanwhile(sent), 'c1')!.body);
  });
});

describe('items changed on the service', () => {
  it('replace a clean item, keeping trash, Drive link and narration', () => {
    const audio = { id: 'a', name: 'a.webm', type: 'audio/webm', size: 1 };
    const drive = { fileId: 'f', version: '1', hash: 'h' };
    const sent = book([item('c0'), item('c1', { seq: 3, dirty: false, trashed: 7, drive, audio })]);
    const merged = find(merge(sent, reply({ items: [server('c1')] })).book, 'c1')!;
    expect(merged).toMatchObject({ body: '# c1\n\nfrom the service', seq: 20, trashed: 7, drive, audio });
    expect(merged.versions).toEqual([{ t: NOW, body: '# c1\n\nwords', label: 'sync' }]);
  });

  it('read an older record’s `trashed: null` as not trashed', () => {
    const older = item('c1', { seq: 3, dirty: false, trashed: null as unknown as number });
    const merged = find(merge(book([item('c0'), older]), reply({ items: [server('c1')] })).book, 'c1')!;
    expect(merged).not.toHaveProperty('trashed');
  });

  it('keep no version of a blank local body', () => {
    const sent = book([item('c1', { seq: 3, dirty: false, body: ' \n' })]);
    expect(find(merge(sent, reply({ items: [server('c1')] })).book, 'c1')!.versions).toEqual([]);
  });

  it('leave a server-dirty item that was not sent for the next pass', () => {
    const sent = book([item('c1', { seq: 3, dirty: false })]);
    const { book: merged } = merge(sent, reply({ items: [server('c1')] }), editItem('c1', { body: 'new' }));
    expect(find(merged, 'c1')).toMatchObject({ body: 'new', seq: 3, dirty: true });
  });

  it.each([
    ['scene', { level: 2 }],
    ['chapter', { kind: 'chapter' }],
    ['part', { kind: 'part' }],
  ] as const)('append a new %s at the end', (kind, shape) => {
    const sent = book([item('c1', { seq: 3, dirty: false })]);
    const merged = merge(sent, reply({ items: [server('n1', { kind })] })).book;
    expect(merged.items.map((it) => it.id)).toEqual(['c1', 'n1']);
    expect(find(merged, 'n1')).toMatchObject({ versions: [], dirty: false, seq: 20, ...shape });
  });

  it('take away the level of a scene that comes back as a chapter', () => {
    const sent = book([item('c1', { seq: 3, dirty: false, level: 2 })]);
    expect(find(merge(sent, reply({ items: [server('c1')] })).book, 'c1')!.level).toBeUndefined();
  });
});

describe('items deleted on the service', () => {
  it('remove a clean item; the open one moves the editor to the first live chapter', () => {
    const sent = book([item('c1', { seq: 1, dirty: false }), item('c2', { seq: 2, dirty: false })]);
    const { book: merged, openChanged } = merge(sent, reply({ items: [server('c1', { deleted: true })] }));
    expect(merged.items.map((it) => it.id)).toEqual(['c2']);
    expect(merged.activeId).toBe('c2');
    expect(openChanged).toBe(true);
  });

  it('keep an edited item and base it on the deletion, so the next request brings it back', () => {
    const sent = book([item('c1', { seq: 1, dirty: true, body: 'edited' })]);
    const answer = reply({ conflicts: [{ id: 'c1' }], items: [server('c1', { deleted: true, seq: 8 })] });
    const { book: merged } = merge(sent, answer);
    expect(find(merged, 'c1')).toMatchObject({ body: 'edited', seq: 8, dirty: true });
    expect(buildSyncRequest(merged).request.items).toMatchObject([{ id: 'c1', body: 'edited', baseSeq: 8 }]);
  });

  it('give a book left without a live chapter a new blank one, dirty and open', () => {
    const sent = book([
      item('p1', { kind: 'part', title: 'P', body: '', seq: 1, dirty: false }),
      item('c1', { seq: 2, dirty: false }),
    ]);
    const { book: merged } = merge(sent, reply({ items: [server('c1', { deleted: true })] }));
    expect(merged.items).toHaveLength(2);
    expect(merged.items[1]).toMatchObject({ kind: 'chapter', body: BLANK_CHAPTER_BODY, dirty: true });
    expect(merged.activeId).toBe(merged.items[1].id);
  });
});

describe('order', () => {
  const items = ['a', 'b', 'c', 'd'].map((id) => item(id, { seq: 1, dirty: false }));

  it.each([
    ['a clean book takes the service order, unlisted items last', {}, [], ['c', 'a', 'b', 'd']],
    ['a book with its own order change keeps it', { orderDirty: true }, [], ['a', 'b', 'c', 'd']],
    ['an order conflict takes the service order', { orderDirty: true }, ['order'], ['c', 'a', 'b', 'd']],
  ])('%s', (_name, extra, metadataConflicts, ids) => {
    const { book: merged } = merge(book(items, extra), reply({ order: ['c', 'a', 'x'], metadataConflicts }));
    expect(merged.items.map((it) => it.id)).toEqual(ids);
  });

  it('clears orderDirty when the ids did not move meanwhile, and keeps it when they did', () => {
    const sent = book(items, { orderDirty: true });
    expect(merge(sent, reply()).book.orderDirty).toBe(false);
    const moved = (b: Book): Book => ({ ...b, items: [...b.items].reverse() });
    expect(merge(sent, reply(), moved).book.orderDirty).toBe(true);
  });

  it('keeps this device’s sent order in the conflict', () => {
    const sent = book(items, { orderDirty: true });
    const { book: merged } = merge(sent, reply({ order: ['d'], metadataConflicts: ['order'] }));
    expect(merged.syncConflict).toEqual({ order: ['a', 'b', 'c', 'd'] });
    expect(merged.orderDirty).toBe(false);
  });
});

describe('details', () => {
  const items = [item('c1', { seq: 1, dirty: false })];

  it('takes only title and author when the service genre is empty and its language unknown', () => {
    const sent = book(items, { lang: 'de' });
    const { book: merged } = merge(
      sent,
      reply({ meta: { title: 'New', author: 'Bo', genre: '', lang: 'xx' } }),
    );
    expect(merged).toMatchObject({ title: 'New', author: 'Bo', genre: 'roman', lang: 'de' });
  });

  it('keeps local details that wait to be sent', () => {
    const sent = book(items, { metaDirty: true });
    const { book: merged } = merge(sent, reply({ meta: { title: 'New', author: 'Bo' } }), (b) => ({
      ...b,
      title: 'Renamed meanwhile',
    }));
    expect(merged).toMatchObject({ title: 'Renamed meanwhile', metaDirty: true });
  });

  it.each([
    ['with the service details', { title: 'Theirs', author: 'Bo', genre: 'hikaye', lang: 'fr' }, 'Theirs'],
    ['without them', undefined, 'Book'],
  ])('settles a details conflict %s, keeping the local ones in the conflict', (_name, meta, title) => {
    const sent = book(items, { metaDirty: true, lang: 'de' });
    const { book: merged } = merge(sent, reply({ meta, metadataConflicts: ['meta'] }));
    expect(merged).toMatchObject({ title, metaDirty: false });
    expect(merged.syncConflict).toEqual({
      meta: { title: 'Book', author: 'Ann', genre: 'roman', lang: 'de' },
    });
  });
});

describe('removed items', () => {
  it.each([
    ['accepted', { accepted: { r: 6 } }, []],
    ['brought back by the service', { items: [server('r')] }, []],
    [
      'already gone on the service',
      { conflicts: [{ id: 'r' }], items: [server('r', { deleted: true })] },
      [],
    ],
    ['named by nobody', {}, [{ id: 'r', seq: 5 }]],
  ])('an entry %s', (_name, extra, removed) => {
    const sent = book([item('c1', { seq: 1, dirty: false })], { removed: [{ id: 'r', seq: 5 }] });
    const { book: merged } = merge(sent, reply(extra));
    expect(merged.removed ?? []).toEqual(removed);
    expect(merged.items.some((it) => it.id === 'r')).toBe('items' in extra && !('conflicts' in extra));
  });
});

describe('the book', () => {
  it('is the same object when the reply changes nothing', () => {
    const sent = book([item('c1', { seq: 1, dirty: false })], { cursor: 30 });
    const { book: merged, openChanged } = merge(sent, reply({ cursor: 30, order: ['c1'] }));
    expect(merged).toBe(sent);
    expect(openChanged).toBe(false);
  });

  it('becomes remote and takes the cursor on its first reply, clearing what did not change', () => {
    const fresh = book([item('c1', { dirty: true })], {
      remote: undefined,
      cursor: undefined,
      metaDirty: true,
      orderDirty: true,
    });
    const { book: merged } = merge(fresh, reply({ accepted: { c1: 11 }, cursor: 12 }));
    expect(merged).toMatchObject({ remote: true, cursor: 12, metaDirty: false, orderDirty: false });
    expect(find(merged, 'c1')).toMatchObject({ seq: 11, dirty: false });
  });

  it('fills a stub from the service: items, order and details', () => {
    const stub: Book = {
      id: 'b1',
      title: 'S',
      author: '',
      created: 0,
      items: [],
      activeId: '',
      remote: true,
      cursor: 0,
    };
    const answer = reply({
      items: [server('x'), server('y', { kind: 'scene' })],
      order: ['y', 'x'],
      meta: { title: 'Stub', author: 'Ann', genre: 'novella', lang: 'en' },
    });
    const { book: merged } = mergeSyncReply(stub, buildSyncRequest(stub).sent, answer, NOW);
    expect(merged.items.map((it) => it.id)).toEqual(['y', 'x']);
    expect(merged).toMatchObject({ title: 'Stub', genre: 'novella', lang: 'en', activeId: 'y', cursor: 30 });
  });
});
