// What this device sent to the account service in requests that got no usable reply. The service may
// have applied such a request (its reply came after the time limit, or a gateway gave up on it while
// the service went on), so a later request on the old seq is refused with this device's own text as
// "the other device's". Only fingerprints are kept, and a chapter may be millions of characters
// long. They are recorded apart from the library before each request leaves (`sentRecord.ts`); the
// notes on items are what libraries stored before that hold, and what a page that cannot write
// the record keeps after a request without a reply.
import type { BookItem } from '../../store';
import type { RecordedText } from './sentRecord';
import type { SentItem } from './syncProtocol';

/** The most fingerprints an item keeps: a few lost requests in a row, never a growing list. */
const MAX_UNANSWERED = 8;

/**
 * A fingerprint of an item's text as it travels (kind, title and body): its length and two 32-bit
 * multiplicative hashes over the UTF-16 code units, so two different texts share one only by a
 * chance of about one in 2^64. It is compared on this device alone and never leaves it.
 */
export function sentTextPrint(item: SentItem): string {
  const text = item.kind + '\u0000' + item.title + '\u0000' + item.body;
  let a = 0x811c9dc5;
  let b = 0x9e3779b9;
  for (let at = 0; at < text.length; at++) {
    const unit = text.charCodeAt(at);
    a = Math.imul(a ^ unit, 0x01000193);
    b = Math.imul(b ^ unit, 0x85ebca77) ^ (b >>> 15);
  }
  return text.length.toString(36) + ':' + (a >>> 0).toString(36) + ':' + (b >>> 0).toString(36);
}

/** The item with `print` among its unanswered texts; the same item when it already was. */
export function withUnanswered(item: BookItem, print: string): BookItem {
  const known = item.unanswered ?? [];
  if (known.includes(print)) return item;
  return { ...item, unanswered: [...known, print].slice(-MAX_UNANSWERED) };
}

/** The item with nothing left in doubt: a reply named it, so the service's state of it is known. */
export function settled(item: BookItem): BookItem {
  if (item.unanswered === undefined) return item;
  const rest = { ...item };
  delete rest.unanswered;
  return rest;
}

/**
 * The text this device sent that the service's text of an item is, when it is one: noted on the
 * item (a library stored before the sent texts were recorded apart, or a page that could not write
 * that record) or among `recorded`, the texts recorded as sent for it. A text the service took at
 * a seq is this device's only at that seq. Of several matches, the one known to be newest.
 */
export function ownText(
  item: BookItem,
  server: SentItem & { seq: number },
  recorded: readonly RecordedText[] = [],
): RecordedText | undefined {
  if ((item.unanswered?.length ?? 0) === 0 && recorded.length === 0) return undefined;
  const print = sentTextPrint(server);
  let found: RecordedText | undefined = item.unanswered?.includes(print) ? { print } : undefined;
  for (const text of recorded) {
    if (text.print !== print || (text.seq !== undefined && text.seq !== server.seq)) continue;
    if (found === undefined || (text.changed ?? -Infinity) > (found.changed ?? -Infinity)) found = text;
  }
  return found;
}
