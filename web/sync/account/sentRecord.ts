// The record of the texts this device sent to the account service, written before each request
// leaves and kept until a reply names the item. A request may be applied although its reply never
// reaches this page: the reply comes after the time limit, or the page is reloaded or closed, the
// window crashes or the library changes owner while the request is out. The next request on the
// old seq is then refused with this device's own text, which must not be taken for another
// device's change (the writer's newest text would go into a "sync" version and never reach the
// service).
//
// It lives in localStorage, one value per owner, and not in the library's books: localStorage is
// written synchronously, so the record holds before the request leaves even when the page ends a
// moment later, whereas the library is written up to 600 ms after a change; and a change of the
// book list is a trigger of the account sync, so noting every sent text in the books would start
// another pass after every pass that sent something. The owner in the key keeps one account's
// record away from another's library across sign-outs and sign-ins. Only fingerprints are kept,
// a few per item for a bounded number of items, so its size stays small whatever the texts.
import { sentTextPrint } from './unanswered';
import type { SentItem } from './syncProtocol';

export const SENT_RECORD_PREFIX = 'quillborne:account-sent:';

/** The most texts kept per item: a few requests in a row without a reply, never a growing list. */
export const MAX_PRINTS_PER_ITEM = 8;
/** The most items kept per owner; the ones touched longest ago go first. */
export const MAX_RECORDED_ITEMS = 1_000;

type Print = [print: string, stamp: number];

interface Entry {
  book: string;
  item: string;
  /** Oldest first; the stamp is that of the request that last sent the text. */
  prints: Print[];
}

/** The stored value: entries are kept in the order they were last touched, oldest first. */
interface StoredRecord {
  /** The stamp of the next request, so that a reply clears only what went out up to its own request. */
  next: number;
  entries: Entry[];
}

export type SentRecordStorage = Pick<Storage, 'getItem' | 'setItem'>;

function pageStorage(): SentRecordStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

const keyOf = (owner: string | null) => SENT_RECORD_PREFIX + (owner ?? 'guest');

function isPrint(value: unknown): value is Print {
  return (
    Array.isArray(value) &&
    value.length === 2 &&
    typeof value[0] === 'string' &&
    typeof value[1] === 'number' &&
    Number.isFinite(value[1])
  );
}

function isEntry(value: unknown): value is Entry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Partial<Entry>;
  return (
    typeof entry.book === 'string' &&
    typeof entry.item === 'string' &&
    Array.isArray(entry.prints) &&
    entry.prints.every(isPrint)
  );
}

/** The stored record; one that cannot be read counts as empty (it only ever holds what is in doubt). */
function read(storage: SentRecordStorage, owner: string | null): StoredRecord {
  let parsed: unknown;
  try {
    parsed = JSON.parse(storage.getItem(keyOf(owner)) ?? 'null');
  } catch {
    parsed = null;
  }
  const stored = parsed as Partial<StoredRecord> | null;
  if (
    stored === null ||
    typeof stored !== 'object' ||
    typeof stored.next !== 'number' ||
    !Number.isFinite(stored.next) ||
    !Array.isArray(stored.entries)
  ) {
    return { next: 1, entries: [] };
  }
  return { next: stored.next, entries: stored.entries.filter(isEntry) };
}

function write(storage: SentRecordStorage, owner: string | null, record: StoredRecord): boolean {
  try {
    // Kept when empty too: the stamps go on rising, so a late reply of another page never clears
    // the text of a request that went out after its own.
    storage.setItem(keyOf(owner), JSON.stringify(record));
    return true;
  } catch {
    return false;
  }
}

/**
 * Records the texts of one request of `owner`'s library before it leaves. Yields the request's
 * stamp, or undefined when the record could not be written (no storage, or storage full): then it
 * holds nothing of this request, and the caller notes what it can in the library instead.
 */
export function recordSending(
  owner: string | null,
  bookId: string,
  items: ReadonlyMap<string, SentItem>,
  storage: SentRecordStorage | null = pageStorage(),
): number | undefined {
  if (storage === null) return undefined;
  const record = read(storage, owner);
  const stamp = record.next;
  const touched = new Map<string, Entry>();
  for (const item of items.keys()) touched.set(item, { book: bookId, item, prints: [] });
  const kept: Entry[] = [];
  for (const entry of record.entries) {
    const mine = entry.book === bookId ? touched.get(entry.item) : undefined;
    if (mine) mine.prints = entry.prints;
    else kept.push(entry);
  }
  for (const [item, text] of items) {
    const entry = touched.get(item)!;
    const print = sentTextPrint(text);
    entry.prints = [...entry.prints.filter(([known]) => known !== print), [print, stamp] as Print].slice(
      -MAX_PRINTS_PER_ITEM,
    );
  }
  const entries = [...kept, ...touched.values()].slice(-MAX_RECORDED_ITEMS);
  return write(storage, owner, { next: stamp + 1, entries }) ? stamp : undefined;
}

/** The texts recorded as sent for the items of one book, by item id. */
export function recordedTexts(
  owner: string | null,
  bookId: string,
  storage: SentRecordStorage | null = pageStorage(),
): Map<string, string[]> {
  const texts = new Map<string, string[]>();
  if (storage === null) return texts;
  for (const entry of read(storage, owner).entries) {
    if (entry.book === bookId)
      texts.set(
        entry.item,
        entry.prints.map(([print]) => print),
      );
  }
  return texts;
}

/**
 * A reply named these items: the service's state of them is known, so what went out for them up
 * to the request with `stamp` is no longer in doubt. Texts sent later (by another page of this
 * library, whose request may still be out) stay.
 */
export function settleRecorded(
  owner: string | null,
  bookId: string,
  itemIds: Iterable<string>,
  stamp: number,
  storage: SentRecordStorage | null = pageStorage(),
): void {
  if (storage === null) return;
  const named = new Set(itemIds);
  if (named.size === 0) return;
  const record = read(storage, owner);
  let changed = false;
  const entries: Entry[] = [];
  for (const entry of record.entries) {
    if (entry.book !== bookId || !named.has(entry.item)) {
      entries.push(entry);
      continue;
    }
    const prints = entry.prints.filter(([, sentAt]) => sentAt > stamp);
    if (prints.length !== entry.prints.length) changed = true;
    if (prints.length > 0) entries.push({ ...entry, prints });
  }
  if (changed) write(storage, owner, { next: record.next, entries });
}

/** Forgets everything recorded for a book: it is gone, or the service no longer has it. */
export function forgetRecordedBook(
  owner: string | null,
  bookId: string,
  storage: SentRecordStorage | null = pageStorage(),
): void {
  if (storage === null) return;
  const record = read(storage, owner);
  const entries = record.entries.filter((entry) => entry.book !== bookId);
  if (entries.length !== record.entries.length) write(storage, owner, { next: record.next, entries });
}
