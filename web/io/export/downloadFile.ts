import { isDesktop } from '../../sync/account';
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

/**
 * The event the desktop shell dispatches on the window when a download of the page has ended: its
 * detail names the object URL the page offered and whether the file was saved. A browser's own
 * download bar tells its user; in the desktop window nothing else would.
 */
export const DOWNLOAD_ENDED_EVENT = 'quillborne-download';

/** A download that the desktop shell could not save (a folder that refused the file, a full disk). */
export class DownloadNotSaved extends Error {
  override name = 'DownloadNotSaved';
}

/** How the shell says the download of `url` ended; listened for before the click, so none is missed. */
function shellVerdict(url: string, name: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const heard = (event: Event) => {
      const detail: unknown = (event as CustomEvent).detail;
      if (typeof detail !== 'object' || detail === null || (detail as { url?: unknown }).url !== url) return;
      window.removeEventListener(DOWNLOAD_ENDED_EVENT, heard);
      if ((detail as { saved?: unknown }).saved === true) resolve();
      else reject(new DownloadNotSaved(`${name} was not saved`));
    };
    window.addEventListener(DOWNLOAD_ENDED_EVENT, heard);
  });
}

/**
 * Hands `data` to the browser's download under `name`. In the desktop window it lands in the
 * download folder, and this settles only once the shell says how that went: it rejects with
 * `DownloadNotSaved` when the file could not be saved. A browser says nothing back, so there it
 * settles at the click.
 */
export async function downloadFile(name: string, data: string | Uint8Array, type: string): Promise<void> {
  const url = URL.createObjectURL(await blobInPieces(data, type));
  const verdict = isDesktop() ? shellVerdict(url, name) : Promise.resolve();
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
  await verdict;
}
