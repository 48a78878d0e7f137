// The records a writer's library is kept in, and the pure helpers that every
// screen, export and sync engine uses to measure and classify them. Records
// are plain values: nothing here changes one in place.
import { defaultUiLanguage, message } from '../../i18n';
import type { GenreId } from '../../templates/templates';

/** A colour theme of the interface; the stored legacy ids are mapped on load. */
export type ThemeId = 'light' | 'paper' | 'sepia' | 'pink' | 'graphite' | 'dark' | 'custom';

export type ItemKind = 'part' | 'chapter';
export type { GenreId };
export type VersionLabel = 'manual' | 'restore' | 'sync' | 'drive';

// The Drive links are written only by the Drive sync, which gives them their meaning.

/** A chapter's file in Drive. */
export interface ItemDriveLink {
  fileId: string;
  /** Drive version of the file last seen or written. */
  version: string;
  /** Hash of the body that matched that version. */
  hash: string;
}

/** A book's folder and metadata document in Drive. */
export interface BookDriveLink {
  folderId: string;
  metaFileId?: string;
  metaVersion?: string;
  metaHash?: string;
}

/** A cover or narration file in Drive. */
export interface MediaDriveLink {
  fileId: string;
  version: string;
}

export interface Version {
  t: number;
  body: string;
  label?: VersionLabel;
}

export interface Bookmark {
  item: string;
  pos: number;
}

export interface MediaRef {
  id: string;
  name: string;
  type: string;
  size: number;
  up?: boolean;
  drive?: MediaDriveLink;
}

export interface BookItem {
  id: string;
  kind: ItemKind;
  title: string;
  body: string;
  updated: number;
  versions: Version[];
  dirty?: boolean;
  level?: 2;
  trashed?: number;
  seq?: number;
  /**
   * Fingerprints (`sentTextPrint` of the account sync) of the texts this device sent to the account
   * service in requests that got no usable reply: the service may hold one of them although this
   * device never heard so. Gone once a reply names the item. The account sync now records what it
   * sends apart from the library before each request; it notes texts here only when it cannot
   * write that record, and reads what older libraries stored here.
   */
  unanswered?: string[];
  drive?: ItemDriveLink;
  audio?: MediaRef;
}

/** An item deleted for good that the account service still has to delete. */
export interface RemovedItem {
  id: string;
  seq: number;
}

/** The writer's own metadata and order kept after the account service reported a conflict. */
export interface SyncConflict {
  meta?: { title?: string; author?: string; genre?: GenreId; lang?: string };
  /** This device's item ids in the order it sent. */
  order?: string[];
}

export interface Book {
  id: string;
  title: string;
  author: string;
  genre?: GenreId;
  lang?: string;
  created: number;
  template?: string;
  items: BookItem[];
  activeId: string;
  cover?: MediaRef;
  trashed?: number;
  mark?: Bookmark;
  metaDirty?: boolean;
  orderDirty?: boolean;
  remote?: boolean;
  cursor?: number;
  removed?: RemovedItem[];
  syncConflict?: SyncConflict;
  /**
   * When the account service answered that it no longer has this book (another device deleted it).
   * From then on it is a local book of this device: the account sync sends nothing for it.
   */
  accountRemoved?: number;
  drive?: BookDriveLink;
}

export interface Settings {
  theme: ThemeId;
  lang: string;
  focus: boolean;
  typewriter: boolean;
  dailyGoal: number;
  fontSize: number;
  customBg: string;
  customInk: string;
}

export interface DailyCount {
  date: string;
  words: number;
}

/** The library of one owner: the value written to the database. */
export interface LibrarySnapshot {
  books: Book[];
  activeBookId: string | null;
  settings: Settings;
  daily: DailyCount;
  deletedBooks: string[];
  owner: string | null;
  driveTrash: string[];
}

/** The signed-in user of the account service; further fields travel along untouched. */
export interface AccountUser {
  id: string;
  name: string;
  [field: string]: unknown;
}

export type SyncStatus = 'off' | 'idle' | 'syncing' | 'offline' | 'error';

export interface SyncState {
  status: SyncStatus;
  last: number | null;
}

export const NOTE_TITLE = '__note__';
export const PLAN_TITLE = '__plan__';
export const CONFLICT_TITLE = '__conflict__';

/** The body of the chapter appended when a book would be left without a live chapter. */
export const BLANK_CHAPTER_BODY = '# \n\n';

export const MAX_VERSIONS = 40;

export function todayKey(): string {
  return new Date().toISOString().slice(0, 10);
}

export function newId(): string {
  return crypto.randomUUID();
}

export function isPlan(item: BookItem): boolean {
  return item.kind === 'chapter' && item.title === PLAN_TITLE;
}

export function isNoteOrPlan(item: BookItem): boolean {
  return item.kind === 'chapter' && (item.title === NOTE_TITLE || item.title === PLAN_TITLE);
}

/** A stored or synced record may carry `trashed` without a value, which means not trashed. */
export function isTrashed(record: { trashed?: number | null }): boolean {
  return record.trashed !== undefined && record.trashed !== null;
}

export function liveItems(book: Book): BookItem[] {
  return book.items.filter((item) => !isTrashed(item));
}

/** Live items without notes and the plan: what an export or a count calls the manuscript. */
export function manuscriptItems(book: Book): BookItem[] {
  return liveItems(book).filter((item) => !isNoteOrPlan(item));
}

/** An item that never got a sequence number has never reached the account service. */
export function isServerDirty(item: BookItem): boolean {
  if (item.dirty === true || item.dirty === false) return item.dirty;
  return item.seq === undefined || item.seq === null;
}

export function hasScenes(book: Book): boolean {
  return (book.genre ?? 'roman') !== 'diger';
}

const guideComment = /<!--[\s\S]*?-->\n*/g;

export function stripGuideComments(text: string): string {
  return text.replace(guideComment, '');
}

/** Markdown marks count as words on purpose: "# Chapter one" is three. */
export function wordCount(body: string): number {
  const text = stripGuideComments(body).trim();
  if (text === '') return 0;
  return text.split(/\s+/u).length;
}

const leadingMarks = /^[\s/\\|>*_~`#-]+/u;
const trailingMarks = /[\s#*_~`]+$/u;

/**
 * The first line that is not blank and where it ends, found without splitting a long chapter into
 * all its lines.
 */
function firstFilledLine(body: string): { line: string; end: number } {
  let start = 0;
  while (start <= body.length) {
    const end = body.indexOf('\n', start);
    const stop = end < 0 ? body.length : end;
    const line = body.slice(start, stop);
    if (line.trim() !== '') return { line, end: stop };
    start = stop + 1;
  }
  return { line: '', end: body.length };
}

// Per item object, since the title bar and the contents ask on every keystroke, and reading a long
// text that the editor handed out in pieces copies all of it.
const firstLines = new WeakMap<BookItem, { line: string; end: number }>();

function firstLineOf(item: BookItem): string {
  let known = firstLines.get(item);
  if (known === undefined) {
    known = firstFilledLine(item.body);
    firstLines.set(item, known);
  }
  return known.line;
}

/**
 * Lets `next`, whose body is `item`'s changed from `from` on, keep `item`'s first line when the
 * change starts after that line's end (the line and its line break stay as they were).
 */
export function keepFirstLine(item: BookItem, next: BookItem, from: number): void {
  const known = firstLines.get(item);
  if (known !== undefined && known.end < item.body.length && from > known.end) firstLines.set(next, known);
}

export function displayTitle(item: BookItem, fallback: string): string {
  if (item.kind === 'part') return item.title === '' ? fallback : item.title;
  const line = firstLineOf(item);
  const bare = line.replace(leadingMarks, '').replace(trailingMarks, '').trim();
  return bare === '' ? fallback : bare;
}

/** The guide sits in an HTML comment so that it never counts and never reaches an export. */
export function chapterWithGuide(title: string, guide?: string): string {
  let body = '# ' + title + '\n\n';
  if (typeof guide === 'string' && guide !== '') body += '<!-- ' + guide + ' -->\n\n';
  return body;
}

export function makeItem(kind: ItemKind, title = '', body = ''): BookItem {
  return { id: newId(), kind, title, body, updated: Date.now(), versions: [], dirty: true };
}

function starterBody(lang: string): string {
  if (lang === 'tr') return '# Birinci bölüm\n\nYazmaya başla.';
  if (lang === 'en') return '# Chapter one\n\nStart writing.';
  return '# ' + message(lang, 'newChapter') + '\n\n';
}

export function makeBook(title: string, lang: string): Book {
  const chapter = makeItem('chapter', '', starterBody(lang));
  return {
    id: newId(),
    title,
    author: '',
    genre: 'roman',
    created: Date.now(),
    items: [chapter],
    activeId: chapter.id,
    metaDirty: true,
    orderDirty: true,
  };
}

function isLiveChapter(item: BookItem): boolean {
  return item.kind === 'chapter' && !isTrashed(item);
}

export function pickActiveChapter(items: BookItem[], activeId: string): string {
  if (items.some((item) => item.id === activeId && isLiveChapter(item))) return activeId;
  return items.find(isLiveChapter)?.id ?? '';
}

/** Keeps the rule that a book always has a live chapter-kind item (notes, the plan and scenes count). */
export function withLiveChapter(items: BookItem[]): BookItem[] {
  if (items.some(isLiveChapter)) return items;
  return [...items, makeItem('chapter', '', BLANK_CHAPTER_BODY)];
}

export function activeBook(state: Pick<LibrarySnapshot, 'books' | 'activeBookId'>): Book | undefined {
  if (state.activeBookId === null) return undefined;
  return state.books.find((book) => book.id === state.activeBookId);
}

export function toSnapshot(state: LibrarySnapshot): LibrarySnapshot {
  return {
    books: state.books,
    activeBookId: state.activeBookId,
    settings: state.settings,
    daily: state.daily,
    deletedBooks: state.deletedBooks,
    owner: state.owner,
    driveTrash: state.driveTrash,
  };
}

function systemPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
}

function systemLanguageTag(): string {
  return typeof navigator !== 'undefined' && typeof navigator.language === 'string' ? navigator.language : '';
}

export function makeDefaultSettings(): Settings {
  return {
    theme: systemPrefersDark() ? 'dark' : 'light',
    lang: defaultUiLanguage(systemLanguageTag()),
    focus: false,
    typewriter: false,
    dailyGoal: 500,
    fontSize: 20,
    customBg: '#F4F0FF',
    customInk: '#1C1530',
  };
}

function makeDefaultLibrary(): LibrarySnapshot {
  return {
    books: [],
    activeBookId: null,
    settings: makeDefaultSettings(),
    daily: { date: todayKey(), words: 0 },
    deletedBooks: [],
    owner: null,
    driveTrash: [],
  };
}

/** Built once when the page starts: its date, theme and language are those of that moment. */
export const defaultLibrary: LibrarySnapshot = makeDefaultLibrary();
