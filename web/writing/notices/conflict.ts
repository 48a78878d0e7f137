import type { Book, BookItem } from '../../store';

/** Drops one optional field without leaving it present with no value. */
function without<T extends object, K extends keyof T>(record: T, key: K): Omit<T, K> {
  const copy = { ...record };
  delete copy[key];
  return copy;
}

/** Items in the kept order; those it does not name follow at the end in their present order. */
function inKeptOrder(items: BookItem[], order: readonly string[]): BookItem[] {
  const place = new Map(order.map((id, index) => [id, index]));
  return items
    .map((item, index) => ({ item, index, at: place.get(item.id) ?? order.length + index }))
    .sort((a, b) => a.at - b.at)
    .map((entry) => entry.item);
}

/**
 * "Apply my change": the book's details and order as this device had them when the account service
 * reported the conflict, to be sent again as this device's change.
 *
 * The dirty flags are only ever raised here. A detail change (or a move) made after the conflict
 * and not yet sent is waiting behind `metaDirty` (`orderDirty`); lowering the flag because the
 * conflict kept no details (no order) would drop that change from the next sync.
 */
export function keepLocal(book: Book): Book {
  const kept = book.syncConflict;
  if (!kept) return book;
  let next: Book = without(book, 'syncConflict');
  if (kept.meta) {
    const meta = Object.fromEntries(
      (['title', 'author', 'genre', 'lang'] as const)
        .filter((key) => kept.meta?.[key] !== undefined)
        .map((key) => [key, kept.meta?.[key]]),
    ) as Partial<Book>;
    next = { ...next, ...meta, metaDirty: true };
  }
  if (kept.order) next = { ...next, items: inKeptOrder(next.items, kept.order), orderDirty: true };
  return next;
}

/** "Use the other device version": the values the account service sent stay; only the report goes. */
export function keepRemote(book: Book): Book {
  return book.syncConflict ? without(book, 'syncConflict') : book;
}
