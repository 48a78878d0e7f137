// Merging the account service's reply for one book into the book as it is when the reply arrives.
// The writer may have typed, renamed, re-levelled, reordered or purged while the request was under
// way, so every decision compares the book of that moment with what was sent, never with the book
// that was sent. Pure: the caller puts the result into the store in one update.
import { isBookLanguage } from '../../i18n';
import {
  MAX_VERSIONS,
  isServerDirty,
  isTrashed,
  pickActiveChapter,
  withLiveChapter,
  type Book,
  type BookItem,
  type GenreId,
  type RemovedItem,
  type SyncConflict,
} from '../../store';
import {
  GENRE_IDS,
  metaValues,
  sameMeta,
  wireKind,
  type SentBook,
  type SentItem,
  type ServerItem,
  type SyncResponse,
} from './syncProtocol';
import type { RecordedText } from './sentRecord';
import { ownText, settled } from './unanswered';

export interface MergeResult {
  /** The merged book; the very same object when the reply changes nothing. */
  book: Book;
  /** The body of the book's open chapter was replaced or the chapter went away: the editor reloads. */
  openChanged: boolean;
  /**
   * Items whose text, sent from here and refused because another device changed them first, gave
   * way to the service's text; this device's text is the newest "sync" version of each.
   */
  replaced: string[];
}

/** Every field that went out must still be as sent before the item counts as clean. */
function unchangedSinceSent(item: BookItem, sent: SentItem): boolean {
  return item.body === sent.body && item.title === sent.title && wireKind(item) === sent.kind;
}

function hasText(body: string): boolean {
  return /\S/u.test(body);
}

/**
 * The service's version of an item, keeping what never travels (trash, Drive link, narration) and
 * the local body as a "sync" version when it is replaced (unless `keepBody` is false: the body is
 * an older text of this device's own). With `keepShape` the writer's title and level, changed
 * while the refused request was under way, stay and go out again.
 */
function takeServerItem(
  local: BookItem | undefined,
  server: ServerItem,
  now: number,
  keepShape: boolean,
  keepBody = true,
): BookItem {
  const item: BookItem = {
    id: server.id,
    kind: server.kind === 'part' ? 'part' : 'chapter',
    title: server.title,
    body: server.body,
    updated: now,
    versions: [],
    dirty: false,
  };
  if (server.kind === 'scene') item.level = 2;
  if (local && keepShape) {
    item.kind = local.kind;
    item.title = local.title;
    if (local.level === 2) item.level = 2;
    else delete item.level;
    item.dirty = local.title !== server.title || wireKind(local) !== server.kind;
  }
  if (local) {
    if (local.body === server.body) {
      item.updated = local.updated;
      item.versions = local.versions;
    } else {
      item.versions =
        keepBody && hasText(local.body)
          ? [{ t: now, body: local.body, label: 'sync' as const }, ...local.versions].slice(0, MAX_VERSIONS)
          : local.versions;
    }
    // An older record may say `trashed: null` for "not trashed": only a real time carries over.
    if (isTrashed(local)) item.trashed = local.trashed;
    if (local.drive !== undefined) item.drive = local.drive;
    if (local.audio !== undefined) item.audio = local.audio;
  }
  item.seq = server.seq;
  return item;
}

function sameItem(a: BookItem, b: BookItem): boolean {
  return (
    a.kind === b.kind &&
    a.title === b.title &&
    a.body === b.body &&
    a.level === b.level &&
    a.seq === b.seq &&
    isServerDirty(a) === isServerDirty(b)
  );
}

function sameIds(items: readonly BookItem[], ids: readonly string[]): boolean {
  return items.length === ids.length && items.every((item, at) => item.id === ids[at]);
}

/** Stable: items the order does not name keep their relative order after every named one. */
function sortByOrder(items: BookItem[], order: readonly string[]): BookItem[] {
  const position = new Map<string, number>();
  order.forEach((id, at) => {
    if (!position.has(id)) position.set(id, at);
  });
  const sorted = items
    .map((item, at) => ({ item, at, rank: position.get(item.id) ?? order.length }))
    .sort((a, b) => a.rank - b.rank || a.at - b.at)
    .map((entry) => entry.item);
  return sorted.every((item, at) => item === items[at]) ? items : sorted;
}

function conflictMeta(book: Book): NonNullable<SyncConflict['meta']> {
  const meta: NonNullable<SyncConflict['meta']> = { title: book.title, author: book.author };
  if (book.genre !== undefined) meta.genre = book.genre;
  if (book.lang !== undefined) meta.lang = book.lang;
  return meta;
}

/**
 * Merges one reply into the book as it is now. `recorded` holds, by item id, the texts this device
 * recorded as sent for the book's items (`sentRecord.ts`): a refusal whose text is among them is of
 * this device's own change.
 */
export function mergeSyncReply(
  book: Book,
  sent: SentBook,
  reply: SyncResponse,
  now: number = Date.now(),
  recorded: ReadonlyMap<string, readonly RecordedText[]> = new Map(),
): MergeResult {
  const refused = new Set(reply.conflicts.map((conflict) => conflict.id));
  const metadataConflicts = reply.metadataConflicts ?? [];
  const metaConflict = metadataConflicts.includes('meta');
  const orderConflict = metadataConflicts.includes('order');
  let openChanged = false;
  const replaced: string[] = [];

  // Slots keep their index while items are removed, so the id lookup stays valid to the end.
  const slots: (BookItem | undefined)[] = book.items.slice();
  const at = new Map<string, number>(slots.map((item, index) => [item!.id, index]));
  let itemsChanged = false;
  const put = (index: number, item: BookItem | undefined) => {
    slots[index] = item;
    itemsChanged = true;
  };

  let removed: RemovedItem[] = book.removed ?? [];
  let removedChanged = false;
  const setRemoved = (entries: RemovedItem[]) => {
    removed = entries;
    removedChanged = true;
  };

  // Accepted items: the new seq always; clean only when nothing that went out changed meanwhile.
  for (const [id, seq] of Object.entries(reply.accepted)) {
    const sentItem = sent.items.get(id);
    if (!sentItem) continue;
    const index = at.get(id);
    const item = index === undefined ? undefined : slots[index];
    if (!item || index === undefined) {
      // Purged while its request was under way: the service now holds it at this seq, and the
      // deletion has to name that seq or it would be refused and the item would come back.
      const others = removed.filter((entry) => entry.id !== id);
      setRemoved([...others, { id, seq }]);
      continue;
    }
    const dirty = !unchangedSinceSent(item, sentItem);
    if (item.seq !== seq || item.dirty !== dirty) put(index, { ...item, seq, dirty });
  }

  // The service's items, each judged on the working list as it stands.
  for (const server of reply.items) {
    const index = at.get(server.id);
    const local = index === undefined ? undefined : slots[index];
    if (server.deleted === true) {
      if (!local || index === undefined) continue;
      if (!isServerDirty(local)) {
        put(index, undefined);
        if (local.id === book.activeId) openChanged = true;
      } else if ((local.seq ?? 0) < server.seq) {
        // The writer changed an item another device deleted: the change stays and is based on the
        // deletion, so the next request brings the item back instead of being refused for ever.
        put(index, { ...local, seq: server.seq, dirty: true });
      }
      continue;
    }
    const sentItem = sent.items.get(server.id);
    const own = local && refused.has(server.id) ? ownText(local, server, recorded.get(server.id)) : undefined;
    if (local && index !== undefined && own) {
      // The service holds what this device sent: the refusal is of this device's own change, not
      // another device's, and nothing goes to the versions. When this page sent an older text
      // than the service's (another page of the library sent the newer one while this page, out
      // of sight, did not take it in), the service's text is the writer's newest and comes in.
      if (
        sentItem !== undefined &&
        unchangedSinceSent(local, sentItem) &&
        own.changed !== undefined &&
        own.changed > local.updated
      ) {
        const taken = takeServerItem(local, server, now, false, false);
        if (sameItem(local, taken)) continue;
        put(index, taken);
        if (local.id === book.activeId && local.body !== taken.body) openChanged = true;
        continue;
      }
      // Otherwise the text the writer has here is the newest: it stays (sent again on the
      // service's seq when it differs).
      const dirty = !unchangedSinceSent(local, server);
      if (local.seq !== server.seq || isServerDirty(local) !== dirty)
        put(index, { ...local, seq: server.seq, dirty });
      continue;
    }
    const refusedAsSent = refused.has(server.id) && sentItem !== undefined && local?.body === sentItem.body;
    if (local && isServerDirty(local) && !refusedAsSent) continue;
    // A rename or re-level made while the refused request was under way is the writer's newest
    // word on the item; only the body is the service's to decide.
    const keepShape = refusedAsSent && local !== undefined && !unchangedSinceSent(local, sentItem!);
    const taken = takeServerItem(local, server, now, keepShape);
    if (local && index !== undefined) {
      if (sameItem(local, taken)) continue;
      put(index, taken);
      if (refusedAsSent && taken.versions !== local.versions) replaced.push(local.id);
      if (local.id === book.activeId && local.body !== taken.body) openChanged = true;
    } else {
      at.set(server.id, slots.length);
      slots.push(taken);
      itemsChanged = true;
    }
  }

  // A reply that names a sent item settles what earlier requests without a reply left in doubt.
  for (const id of sent.items.keys()) {
    if (!Object.hasOwn(reply.accepted, id) && !refused.has(id)) continue;
    const index = at.get(id);
    const item = index === undefined ? undefined : slots[index];
    if (item && index !== undefined && item.unanswered !== undefined) put(index, settled(item));
  }

  let items = itemsChanged ? slots.filter((item): item is BookItem => item !== undefined) : book.items;
  if (reply.order && (book.orderDirty !== true || orderConflict)) items = sortByOrder(items, reply.order);
  items = withLiveChapter(items);
  const activeId = pickActiveChapter(items, book.activeId);

  const next: Book = { ...book, items, activeId, remote: true };
  if (reply.cursor !== undefined) next.cursor = reply.cursor;

  if (metadataConflicts.length > 0) {
    const conflict: SyncConflict = { ...(book.syncConflict ?? {}) };
    if (metaConflict) conflict.meta = conflictMeta(book);
    if (orderConflict) conflict.order = sent.order;
    next.syncConflict = conflict;
  }

  if (reply.meta && (book.metaDirty !== true || metaConflict)) {
    next.title = reply.meta.title;
    next.author = reply.meta.author;
    const genre = reply.meta.genre;
    if (genre && (GENRE_IDS as readonly string[]).includes(genre)) next.genre = genre as GenreId;
    if (reply.meta.lang !== undefined && isBookLanguage(reply.meta.lang)) next.lang = reply.meta.lang;
  }

  if (book.metaDirty === true && (metaConflict || (sent.sentMeta && sameMeta(metaValues(book), sent.meta)))) {
    next.metaDirty = false;
  }
  if (book.orderDirty === true && (orderConflict || (sent.sentOrder && sameIds(book.items, sent.order)))) {
    next.orderDirty = false;
  }

  // Removed entries: done when accepted, or when the service answers with the item either way
  // (kept or restored: it is back in the list; already deleted: nothing is left to delete).
  const answered = new Set(
    reply.items.filter((server) => server.deleted !== true).map((server) => server.id),
  );
  const goneThere = new Set(
    reply.items.filter((server) => server.deleted === true).map((server) => server.id),
  );
  const done = (entry: RemovedItem) =>
    answered.has(entry.id) ||
    (sent.removed.get(entry.id) === entry.seq &&
      (Object.hasOwn(reply.accepted, entry.id) || goneThere.has(entry.id)));
  if (removed.some(done)) setRemoved(removed.filter((entry) => !done(entry)));
  if (removedChanged) next.removed = removed;

  const unchanged =
    items === book.items &&
    activeId === book.activeId &&
    book.remote === true &&
    next.cursor === book.cursor &&
    next.syncConflict === book.syncConflict &&
    sameMeta(metaValues(next), metaValues(book)) &&
    next.metaDirty === book.metaDirty &&
    next.orderDirty === book.orderDirty &&
    next.removed === book.removed;
  return { book: unchanged ? book : next, openChanged, replaced };
}

/**
 * A book the service no longer has, made a local book: every link to the service goes (its cursor,
 * the sequence numbers, what waited to be sent or settled), the text stays as it is, and the mark
 * keeps the account sync from sending it again, which would only be refused again.
 */
export function unlinkFromAccount(book: Book, now: number = Date.now()): Book {
  const local: Book = { ...book, accountRemoved: now };
  for (const key of ['remote', 'cursor', 'metaDirty', 'orderDirty', 'removed', 'syncConflict'] as const) {
    delete local[key];
  }
  local.items = book.items.map((item) => {
    if (item.seq === undefined && item.dirty === undefined && item.unanswered === undefined) return item;
    const unlinked = { ...item };
    delete unlinked.seq;
    delete unlinked.dirty;
    delete unlinked.unanswered;
    return unlinked;
  });
  return local;
}
