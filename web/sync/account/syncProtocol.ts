// The per-book sync format on the wire, the request built from a book and the reading of a reply.
// Pure: no store, no network.
import { isBookLanguage } from '../../i18n';
import { isServerDirty, type Book, type BookItem, type GenreId } from '../../store';

export type WireKind = 'part' | 'chapter' | 'scene';

/** A book's details on the wire. */
export interface BookMeta {
  title: string;
  author: string;
  genre?: GenreId;
  lang?: string;
}

export interface SyncItem {
  id: string;
  kind: WireKind;
  title: string;
  body: string;
  baseSeq: number;
  deleted?: true;
}

export interface SyncRequest {
  cursor: number;
  meta?: BookMeta;
  order?: string[];
  items: SyncItem[];
}

export interface ServerItem {
  id: string;
  kind: WireKind;
  title: string;
  body: string;
  seq: number;
  deleted?: boolean;
}

export interface SyncResponse {
  accepted: Record<string, number>;
  items: ServerItem[];
  conflicts: { id: string }[];
  metadataConflicts?: string[];
  order?: string[];
  meta?: { title: string; author: string; genre?: string; lang?: string };
  cursor?: number;
}

/** What one item carried on the wire; the merge compares the item's state on arrival with it. */
export interface SentItem {
  kind: WireKind;
  title: string;
  body: string;
}

/** The details a merge compares with the book's details on arrival. */
export interface MetaValues {
  title: string;
  author: string;
  genre: GenreId | undefined;
  lang: string | undefined;
}

/** Everything of one request that the merge needs to tell the writer's later edits from it. */
export interface SentBook {
  items: Map<string, SentItem>;
  /** Ids of the removed entries that went out, each with the `seq` it was sent with. */
  removed: Map<string, number>;
  order: string[];
  meta: MetaValues;
  sentMeta: boolean;
  sentOrder: boolean;
}

export const GENRE_IDS: readonly GenreId[] = ['roman', 'novella', 'hikaye', 'diger'];

export function wireKind(item: Pick<BookItem, 'kind' | 'level'>): WireKind {
  return item.level === 2 ? 'scene' : item.kind;
}

export function metaValues(book: Book): MetaValues {
  return { title: book.title, author: book.author, genre: book.genre, lang: book.lang };
}

export function sameMeta(a: MetaValues, b: MetaValues): boolean {
  return a.title === b.title && a.author === b.author && a.genre === b.genre && a.lang === b.lang;
}

function bookMeta(book: Book): BookMeta {
  const meta: BookMeta = { title: book.title, author: book.author };
  if (book.genre) meta.genre = book.genre;
  if (typeof book.lang === 'string' && isBookLanguage(book.lang)) meta.lang = book.lang;
  return meta;
}

/** The request for one book: its cursor, details and order when due, its pending items. */
export function buildSyncRequest(book: Book): { request: SyncRequest; sent: SentBook } {
  const sentMeta = book.remote !== true || book.metaDirty === true;
  const sentOrder = book.remote !== true || book.orderDirty === true;
  const order = book.items.map((item) => item.id);
  const items: SyncItem[] = [];
  const sentItems = new Map<string, SentItem>();
  for (const item of book.items) {
    if (!isServerDirty(item)) continue;
    const wire: SyncItem = {
      id: item.id,
      kind: wireKind(item),
      title: item.title,
      body: item.body,
      baseSeq: item.seq ?? 0,
    };
    items.push(wire);
    sentItems.set(item.id, { kind: wire.kind, title: wire.title, body: wire.body });
  }
  const removed = new Map<string, number>();
  for (const entry of book.removed ?? []) {
    items.push({ id: entry.id, kind: 'chapter', title: '', body: '', baseSeq: entry.seq, deleted: true });
    removed.set(entry.id, entry.seq);
  }
  // The keys go out in this order: cursor, meta, order, items.
  const request: SyncRequest = {
    cursor: book.cursor ?? 0,
    ...(sentMeta ? { meta: bookMeta(book) } : {}),
    ...(sentOrder ? { order } : {}),
    items,
  };
  return {
    request,
    sent: { items: sentItems, removed, order, meta: metaValues(book), sentMeta, sentOrder },
  };
}

/** A 200 reply that the merge cannot trust. */
export class MalformedSyncReply extends Error {
  constructor(what: string) {
    super('malformed sync reply: ' + what);
    this.name = 'MalformedSyncReply';
  }
}

const WIRE_KINDS: readonly string[] = ['part', 'chapter', 'scene'];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isStringList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((entry) => typeof entry === 'string');
}

function readServerItem(value: unknown): ServerItem {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '') {
    throw new MalformedSyncReply('an item without an id');
  }
  const seq = value.seq;
  if (typeof seq !== 'number' || !Number.isFinite(seq)) throw new MalformedSyncReply('an item without seq');
  if (value.deleted === true) {
    return {
      id: value.id,
      kind:
        typeof value.kind === 'string' && WIRE_KINDS.includes(value.kind)
          ? (value.kind as WireKind)
          : 'chapter',
      title: typeof value.title === 'string' ? value.title : '',
      body: typeof value.body === 'string' ? value.body : '',
      seq,
      deleted: true,
    };
  }
  // A live item replaces the writer's text, so every field it brings must be what it claims to be.
  if (typeof value.kind !== 'string' || !WIRE_KINDS.includes(value.kind)) {
    throw new MalformedSyncReply('an item of unknown kind');
  }
  if (typeof value.title !== 'string' || typeof value.body !== 'string') {
    throw new MalformedSyncReply('an item without title or body');
  }
  return { id: value.id, kind: value.kind as WireKind, title: value.title, body: value.body, seq };
}

/**
 * Reads the body of a 200 reply. `accepted`, `items` and `conflicts` are required; a reply that
 * lacks them, or brings an item that is not one, fails the pass and nothing of it is merged.
 */
export function readSyncResponse(data: unknown): SyncResponse {
  if (!isRecord(data)) throw new MalformedSyncReply('no object');
  const { accepted, items, conflicts } = data;
  if (!isRecord(accepted) || !Array.isArray(items) || !Array.isArray(conflicts)) {
    throw new MalformedSyncReply('accepted, items or conflicts missing');
  }
  // Ids are the service's strings: a map without a prototype keeps "__proto__" an ordinary key.
  const acceptedSeqs: Record<string, number> = Object.create(null);
  for (const [id, seq] of Object.entries(accepted)) {
    if (typeof seq !== 'number' || !Number.isFinite(seq))
      throw new MalformedSyncReply('accepted without seq');
    acceptedSeqs[id] = seq;
  }
  const reply: SyncResponse = {
    accepted: acceptedSeqs,
    items: items.map(readServerItem),
    conflicts: conflicts.filter(
      (entry): entry is { id: string } => isRecord(entry) && typeof entry.id === 'string',
    ),
  };
  if (isStringList(data.metadataConflicts)) reply.metadataConflicts = data.metadataConflicts;
  if (isStringList(data.order)) reply.order = data.order;
  const meta = data.meta;
  if (isRecord(meta) && typeof meta.title === 'string' && typeof meta.author === 'string') {
    reply.meta = { title: meta.title, author: meta.author };
    if (typeof meta.genre === 'string') reply.meta.genre = meta.genre;
    if (typeof meta.lang === 'string') reply.meta.lang = meta.lang;
  }
  if (typeof data.cursor === 'number' && Number.isFinite(data.cursor)) reply.cursor = data.cursor;
  return reply;
}
