import { pageTurns } from '../nextTask';

// The object URL outlives the click by a second: the engine starts reading
// the blob after the click returns, and revoking at once could cut it off.
const REVOKE_AFTER_MS = 1000;

/**
 * Characters (or bytes) copied into the file per piece. Copying a whole book
 * into one blob holds the page for tens of milliseconds, longer on a slow
 * machine; pieces of this size stay well under that.
 */
export const BLOB_PIECE = 1 << 18;

/**
 * Where a piece of `text` ends: never between the two halves of a surrogate
 * pair, which, written apart, would each become a replacement character.
 */
function pieceEnd(text: string, end: number): number {
  if (end >= text.length) return text.length;
  const before = text.charCodeAt(end - 1);
  return before >= 0xd800 && before <= 0xdbff ? end + 1 : end;
}

/**
 * The file's contents as one blob, copied piece by piece with the page handed
 * back between pieces. A blob made of blobs holds their bytes in order, so the
 * file is byte for byte what one blob of the whole would hold.
 */
export async function blobInPieces(
  data: string | Uint8Array,
  type: string,
  piece = BLOB_PIECE,
): Promise<Blob> {
  const turn = pageTurns();
  const pieces: Blob[] = [];
  for (let at = 0; at < data.length;) {
    if (typeof data === 'string') {
      const end = pieceEnd(data, at + piece);
      pieces.push(new Blob([data.slice(at, end)]));
      at = end;
    } else {
      const end = Math.min(data.length, at + piece);
      pieces.push(new Blob([data.subarray(at, end) as BlobPart]));
      at = end;
    }
    await turn();
  }
  return new Blob(pieces, { type });
}

/** Hands `data` to the browser's download under `name`; in the desktop window it lands in the download folder. */
export async function downloadFile(name: string, data: string | Uint8Array, type: string): Promise<void> {
  const url = URL.createObjectURL(await blobInPieces(data, type));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}
