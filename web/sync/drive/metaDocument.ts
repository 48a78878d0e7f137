// The book metadata document "kitap.json": what a book folder says about the book beyond its chapter
// files (title, author, genre, language, trash mark, and the order, levels and trash marks of all
// items with the part titles).
import type { Book, ItemKind } from '../../store';
import { changeHash } from './changeHash';

export const META_FORMAT = 'quillborne-book';

export interface MetaDocItem {
  id: string;
  kind: ItemKind;
  level?: number;
  /** Parts only, written also when empty; a chapter's title never travels here. */
  title?: string;
  trashed?: number;
}

export interface BookMetaDocument {
  format: typeof META_FORMAT;
  v: 1;
  id: string;
  title: string;
  author: string;
  genre?: string;
  lang?: string;
  trashed?: number;
  items: MetaDocItem[];
}

// Member order matters: the compact text of the document is what the hash is taken over.
export function bookMetaDocument(book: Book): BookMetaDocument {
  return {
    format: META_FORMAT,
    v: 1,
    id: book.id,
    title: book.title,
    author: book.author,
    ...(book.genre ? { genre: book.genre } : {}),
    ...(book.lang ? { lang: book.lang } : {}),
    ...(book.trashed ? { trashed: book.trashed } : {}),
    items: book.items.map((item) => ({
      id: item.id,
      kind: item.kind,
      ...(item.level ? { level: item.level } : {}),
      ...(item.kind === 'part' ? { title: item.title } : {}),
      ...(item.trashed ? { trashed: item.trashed } : {}),
    })),
  };
}

/** The text written to Drive: two-space indentation, no line end after the closing brace. */
export function bookMetaText(book: Book): string {
  return JSON.stringify(bookMetaDocument(book), null, 2);
}

export function bookMetaHash(book: Book): string {
  return changeHash(JSON.stringify(bookMetaDocument(book)));
}

/** Anything but an object of our format with an item array, unparsable text included, counts as none. */
export function parseBookMetaDocument(text: string): BookMetaDocument | undefined {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const record = value as Record<string, unknown>;
  if (record.format !== META_FORMAT || !Array.isArray(record.items)) return undefined;
  return value as BookMetaDocument;
}
