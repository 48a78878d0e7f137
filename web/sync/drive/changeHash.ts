// The change-detection hash of a text: cyrb53 with seed 0 over the UTF-16 code units. The value is
// stored in the library's Drive links only, so every device must compute it bit for bit alike: all
// products are taken modulo 2^32 (Math.imul) and every right shift is the unsigned one. Plain `*`
// would lose the low bits past 2^53 and a signed `>>` would smear the sign bit into the result.
import type { BookItem } from '../../store';

export function changeHash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ unit, 2654435761);
    h2 = Math.imul(h2 ^ unit, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  const value = (h2 & 0x1fffff) * 4294967296 + (h1 >>> 0);
  return `${text.length}:${value.toString(36)}`;
}

export function bodyHash(item: BookItem): string {
  return changeHash(item.body);
}
