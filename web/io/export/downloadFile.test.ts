import { describe, expect, it } from 'vitest';
import { blobInPieces } from './downloadFile';

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());

describe('blobInPieces', () => {
  // Astral characters are two UTF-16 units: a piece boundary between the halves must not turn
  // either half into a replacement character. Lone halves stay what the whole text makes of them.
  it.each([
    ['astral characters at every offset', 'a😀b😀😀c𝄞', [1, 2, 3, 4]],
    ['a high half at the very end', 'abc\uD83D', [1, 2, 3]],
    ['a lone low half', 'ab\uDE00cd', [1, 2]],
    ['a lone high half before text', 'a\uD83Dbc', [1, 2]],
    ['Turkish and Arabic letters', 'Şiir — نص عريض', [1, 5]],
    ['nothing', '', [1]],
  ])('writes %s as one blob of the whole would', async (_, text, sizes) => {
    const whole = await bytesOf(new Blob([text]));
    for (const size of sizes) {
      const blob = await blobInPieces(text, 'text/markdown', size);
      expect(blob.type).toBe('text/markdown');
      expect(await bytesOf(blob)).toEqual(whole);
    }
  });

  it('writes bytes unchanged whatever the piece size', async () => {
    const data = Uint8Array.from({ length: 1000 }, (_, i) => (i * 37) % 256);
    for (const size of [1, 7, 999, 1000, 4096]) {
      expect(await bytesOf(await blobInPieces(data, 'application/epub+zip', size))).toEqual(data);
    }
  });
});
