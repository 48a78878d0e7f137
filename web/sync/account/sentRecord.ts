// The record of the texts this device sent to the account service, written before each request
// leaves. A request may be applied although its reply never reaches this page: the reply comes
// after the time limit, or the page is reloaded or closed, the window crashes or the library
// changes owner while the request is out. The next request on the old seq is then refused with
// this device's own text, which must not be taken for another device's change (the writer's
// newest text would go into a "sync" version and never reach the service). And a page of the
// library left out of sight takes in no other page's writes: its next pass sends its older text on
// the old seq and is refused with the newer text another page of this device sent, which must not
// be taken for another device's either.
//
// It lives in the database beside the library, one record per book of an owner, and not in the
// library's books: a change of the book list is a trigger of the account sync, so noting every sent
// text in the books would start another pass after every pass that sent something. Each change of
// it is one transaction that has committed before the request leaves, so it holds when the page
// ends a moment later, and it does not depend on localStorage, which the origin's other data may
// have filled. The owner in the key keeps one account's record away from another's library across
// sign-outs and sign-ins; the book in it keeps each change to the entries of the one book a request
// is about, so that its cost does not grow with the library (a first pass sends every book). Only
// fingerprints are kept, a few per item for a bounded number of items per book, and a book's record
// goes with the book, so its size stays small whatever the texts.
//
// Per item it holds the texts sent that no reply has settled yet, and the text the service last
// took from this device with the seq it took it at: a page that did not see that reply can still
// tell it for this device's own. Each text carries the time the writer last changed it, so that
// of two texts of this device the newer one is known.
//
// The record used to live in localStorage, one per owner under the key without the book, as JSON;
// a record left there is still read, and settled with the database's, so that nothing sent before
// is taken for another device's.
import { sideRecords, type Book } from '../../store';
import { sentTextPrint } from './unanswered';
import type { SentItem, SyncResponse } from './syncProtocol';

export const SENT_RECORD_PREFIX = 'quillborne:account-sent:';

/** The most texts kept per item: a few requests in a row without a reply, never a growing list. */
export const MAX_PRINTS_PER_ITEM = 8;
/** The most items kept per book; the ones touched longest ago go first. */
export const MAX_RECORDED_ITEMS = 1_000;

/** A text sent: its fingerprint, the stamp of the request that last sent it, and when it was written. */
type Sent = [print: string, stamp: number, changed?: number];
/** The text the service last took from this device, with its seq there and when it was written. */
type Taken = [print: string, seq: number, changed: number];

interface Entry {
  book: string;
  item: string;
  /** Oldest first. */
  prints: Sent[];
  taken?: Taken;
}

/**
 * The stored value, one book's (an older page's localStorage record holds all the books of an
 * owner): entries are kept in the order they were last touched, oldest first.
 */
interface StoredRecord {
  /** The stamp of the next request, so that a reply clears only what went out up to its own request. */
  next: number;
  entries: Entry[];
}

/** One text of an item that this device sent, as the merge asks about it. */
export interface RecordedText {
  print: string;
  /** When the writer last changed the text; unknown for what older records kept. */
  changed?: number;
  /** The seq the service took it at; absent while no reply settled it. */
  seq?: number;
}

/** What one request sends, by item id: each text's fingerprint and when it was written. */
export type SentTexts = ReadonlyMap<string, { print: string; changed: number }>;

export type LegacyStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** The key of the record an older page kept in localStorage for all of an owner's books. */
const legacyKeyOf = (owner: string | null) => SENT_RECORD_PREFIX + (owner ?? 'guest');
/** The key of one book's record in the database. */
export const sentRecordKey = (owner: string | null, bookId: string) => legacyKeyOf(owner) + ':' + bookId;

const turns = new Map<string, Promise<void>>();

/**
 * Runs `task` on a book's record once this page's earlier uses of it have ended, so that a settle
 * left to run on its own still lands before the next request's record and before a read. Another
 * page's changes are ordered by the stamps instead.
 */
function inTurn<T>(key: string, task: () => Promise<T>): Promise<T> {
  const run = (turns.get(key) ?? Promise.resolve()).then(task);
  const done = run.then(
    () => undefined,
    () => undefined,
  );
  turns.set(key, done);
  void done.then(() => {
    if (turns.get(key) === done) turns.delete(key);
  });
  return run;
}

const isTime = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

function isSent(value: unknown): value is Sent {
  return (
    Array.isArray(value) &&
    (value.length === 2 || (value.length === 3 && isTime(value[2]))) &&
    typeof value[0] === 'string' &&
    isTime(value[1])
  );
}

function isTaken(value: unknown): value is Taken {
  return (
    Array.isArray(value) &&
    value.length === 3 &&
    typeof value[0] === 'string' &&
    isTime(value[1]) &&
    isTime(value[2])
  );
}

function isEntry(value: unknown): value is Entry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Partial<Entry>;
  return (
    typeof entry.book === 'string' &&
    typeof entry.item === 'string' &&
    Array.isArray(entry.prints) &&
    entry.prints.every(isSent) &&
    (entry.taken === undefined || isTaken(entry.taken))
  );
}

/** A stored record; one that cannot be read counts as empty (it only ever holds what is in doubt). */
function readRecord(stored: unknown): StoredRecord {
  const record = stored as Partial<StoredRecord> | null | undefined;
  if (
    typeof record !== 'object' ||
    record === null ||
    !isTime(record.next) ||
    !Array.isArray(record.entries)
  ) {
    return { next: 1, entries: [] };
  }
  return { next: record.next, entries: record.entries.filter(isEntry) };
}

const keep = (entry: Entry) => entry.prints.length > 0 || entry.taken !== undefined;

/** The record with one request's texts added under a new stamp. */
function withSending(record: StoredRecord, bookId: string, texts: SentTexts): StoredRecord {
  const stamp = record.next;
  const touched = new Map<string, Entry>();
  for (const item of texts.keys()) touched.set(item, { book: bookId, item, prints: [] });
  const kept: Entry[] = [];
  for (const entry of record.entries) {
    const mine = entry.book === bookId ? touched.get(entry.item) : undefined;
    if (mine) Object.assign(mine, { ...entry, prints: entry.prints });
    else kept.push(entry);
  }
  for (const [item, { print, changed }] of texts) {
    const entry = touched.get(item)!;
    entry.prints = [
      ...entry.prints.filter(([known]) => known !== print),
      [print, stamp, changed] as Sent,
    ].slice(-MAX_PRINTS_PER_ITEM);
  }
  // Kept when empty too: the stamps go on rising, so a late reply of another page never clears
  // the text of a request that went out after its own.
  return { next: stamp + 1, entries: [...kept, ...touched.values()].slice(-MAX_RECORDED_ITEMS) };
}

/**
 * The record after a reply to the request with `stamp`: for the items it names, what went out up
 * to that request is no longer in doubt (texts sent later, by another page whose request may still
 * be out, stay), and an accepted text is the one the service now holds from this device.
 */
function withSettled(
  record: StoredRecord,
  bookId: string,
  named: ReadonlySet<string>,
  taken: ReadonlyMap<string, Taken>,
  stamp: number,
): StoredRecord {
  const entries: Entry[] = [];
  const seen = new Set<string>();
  for (const entry of record.entries) {
    if (entry.book !== bookId || !named.has(entry.item)) {
      entries.push(entry);
      continue;
    }
    seen.add(entry.item);
    const settled: Entry = { ...entry, prints: entry.prints.filter(([, sentAt]) => sentAt > stamp) };
    // Of two pages' replies settling out of turn, the later seq is what the service holds.
    const took = taken.get(entry.item);
    if (took && (entry.taken === undefined || took[1] >= entry.taken[1])) settled.taken = took;
    if (keep(settled)) entries.push(settled);
  }
  for (const [item, took] of taken) {
    if (!seen.has(item)) entries.push({ book: bookId, item, prints: [], taken: took });
  }
  return { next: record.next, entries: entries.slice(-MAX_RECORDED_ITEMS) };
}

function textsOf(record: StoredRecord, bookId: string, into: Map<string, RecordedText[]>): void {
  for (const entry of record.entries) {
    if (entry.book !== bookId) continue;
    const texts = into.get(entry.item) ?? [];
    for (const [print, , changed] of entry.prints)
      texts.push(changed === undefined ? { print } : { print, changed });
    if (entry.taken) {
      const [print, seq, changed] = entry.taken;
      texts.push({ print, seq, changed });
    }
    if (texts.length > 0) into.set(entry.item, texts);
  }
}

function legacyStorage(): LegacyStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** The record an older page left in localStorage, or null when there is none. */
function readLegacy(storage: LegacyStorage | null, owner: string | null): StoredRecord | null {
  let stored: string | null;
  try {
    stored = storage?.getItem(legacyKeyOf(owner)) ?? null;
  } catch {
    return null;
  }
  if (stored === null) return null;
  try {
    return readRecord(JSON.parse(stored));
  } catch {
    return null;
  }
}

/** Applies `change` to the record left in localStorage, when there is one and it changes. */
function changeLegacy(owner: string | null, change: (record: StoredRecord) => StoredRecord): void {
  const storage = legacyStorage();
  const record = readLegacy(storage, owner);
  if (record === null) return;
  const next = change(record);
  if (
    next.entries.length === record.entries.length &&
    next.entries.every((entry, at) => entry === record.entries[at])
  )
    return;
  try {
    storage!.setItem(legacyKeyOf(owner), JSON.stringify(next));
  } catch {
    // A full storage keeps the old entries; they only ever make a refusal count as this device's.
  }
}

/** Each sent text's fingerprint and when the writer last changed it, from the book as it went out. */
export function sentTexts(book: Book, items: ReadonlyMap<string, SentItem>): SentTexts {
  const changed = new Map(book.items.map((item) => [item.id, item.updated]));
  return new Map(
    [...items].map(([id, item]) => [id, { print: sentTextPrint(item), changed: changed.get(id) ?? 0 }]),
  );
}

/**
 * Records the texts of one request of `owner`'s library before it leaves, and settles once the
 * record has committed. Yields the request's stamp, or undefined when the record could not be
 * written (no database, or one that refuses the write): then it holds nothing of this request,
 * and the caller notes what it can in the library instead.
 */
export async function recordSending(
  owner: string | null,
  bookId: string,
  texts: SentTexts,
): Promise<number | undefined> {
  let stamp: number | undefined;
  const key = sentRecordKey(owner, bookId);
  try {
    await inTurn(key, () =>
      sideRecords.change(key, (stored) => {
        const record = readRecord(stored);
        stamp = record.next;
        return withSending(record, bookId, texts);
      }),
    );
    return stamp;
  } catch {
    return undefined;
  }
}

/** The texts recorded as sent for the items of one book, by item id. */
export async function recordedTexts(
  owner: string | null,
  bookId: string,
): Promise<Map<string, RecordedText[]>> {
  const texts = new Map<string, RecordedText[]>();
  const key = sentRecordKey(owner, bookId);
  try {
    textsOf(readRecord(await inTurn(key, () => sideRecords.read(key))), bookId, texts);
  } catch {
    // An unreadable database leaves what localStorage holds.
  }
  const legacy = readLegacy(legacyStorage(), owner);
  if (legacy) textsOf(legacy, bookId, texts);
  return texts;
}

/**
 * A reply to the request with `stamp` (undefined when its texts could not be recorded) came and was
 * merged: the items it names are settled, and the texts it accepted are the service's now. The
 * settle takes its turn at once, before any later request of this page records its texts, so a
 * caller need not wait for it to commit; until it has, the texts stay in doubt, which after a
 * reload at worst takes a refusal with one of them for this device's own, as a request without a
 * reply does.
 */
export function settleRecorded(
  owner: string | null,
  bookId: string,
  texts: SentTexts,
  reply: Pick<SyncResponse, 'accepted' | 'conflicts'>,
  stamp: number | undefined,
): Promise<void> {
  const refused = new Set(reply.conflicts.map((conflict) => conflict.id));
  const named = new Set(
    [...texts.keys()].filter((id) => Object.hasOwn(reply.accepted, id) || refused.has(id)),
  );
  if (named.size === 0) return Promise.resolve();
  const taken = new Map<string, Taken>();
  for (const [id, { print, changed }] of texts) {
    const seq = reply.accepted[id];
    if (Object.hasOwn(reply.accepted, id) && isTime(seq)) taken.set(id, [print, seq, changed]);
  }
  // An older page's texts all went out before this reply.
  changeLegacy(owner, (record) => withSettled(record, bookId, named, new Map(), Number.POSITIVE_INFINITY));
  // What this page could not record went out before this reply came: settled up to now.
  const upTo = stamp ?? Number.POSITIVE_INFINITY;
  const key = sentRecordKey(owner, bookId);
  return inTurn(key, () =>
    sideRecords.change(key, (stored) => withSettled(readRecord(stored), bookId, named, taken, upTo)),
  ).catch(() => {
    // Left in doubt: a text left in the record only ever makes a refusal count as this device's.
  });
}

/**
 * Forgets everything recorded for a book: it is gone, or the service no longer has it. Its record
 * goes as a whole, stamps too: the book never goes out again under its id from this library.
 */
export async function forgetRecordedBook(owner: string | null, bookId: string): Promise<void> {
  changeLegacy(owner, (record) => ({
    next: record.next,
    entries: record.entries.filter((entry) => entry.book !== bookId),
  }));
  const key = sentRecordKey(owner, bookId);
  try {
    await inTurn(key, () => sideRecords.remove(key));
  } catch {
    // Kept: it names a book this library no longer syncs.
  }
}
