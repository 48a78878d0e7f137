// A picked cover picture is bounded before it is stored, so that library
// cards, the Drive upload and the EPUB cover stay small. Kept free of other
// modules so that it can be exercised alone in a real engine.

export const COVER_MAX_SIDE = 1800;
export const COVER_MAX_BYTES = 1_572_864;
const COVER_QUALITY = 0.9;

async function encodeJpeg(bitmap: ImageBitmap, width: number, height: number): Promise<Blob | null> {
  if (typeof OffscreenCanvas === 'function') {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    if (!context) return null;
    context.drawImage(bitmap, 0, 0, width, height);
    return canvas.convertToBlob({ type: 'image/jpeg', quality: COVER_QUALITY });
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.drawImage(bitmap, 0, 0, width, height);
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', COVER_QUALITY));
}

/**
 * Bounds a picked picture before it is stored: at most 1800 px on the longer
 * side and re-encoded as JPEG when it is larger in pixels or in bytes. It
 * never fails: whatever goes wrong, the picked file is kept.
 */
export async function normaliseCover(file: Blob): Promise<Blob> {
  let bitmap: ImageBitmap | undefined;
  try {
    bitmap = await createImageBitmap(file);
    const scale = Math.min(1, COVER_MAX_SIDE / Math.max(bitmap.width, bitmap.height));
    if (scale === 1 && file.size < COVER_MAX_BYTES) return file;
    const width = Math.max(1, Math.round(bitmap.width * scale));
    const height = Math.max(1, Math.round(bitmap.height * scale));
    const encoded = await encodeJpeg(bitmap, width, height);
    return encoded && encoded.size > 0 ? encoded : file;
  } catch {
    return file;
  } finally {
    bitmap?.close();
  }
}

const extensionOfType: Record<string, string> = {
  'image/jpeg': 'jpg',
  'image/png': 'png',
  'image/webp': 'webp',
  'image/gif': 'gif',
  'image/avif': 'avif',
  'image/bmp': 'bmp',
  'image/svg+xml': 'svg',
};

/**
 * "kapak." plus the extension of the stored blob's real type. A picture kept
 * as picked after a failed decode keeps its own type, so a GIF is not named
 * as a JPEG; an unknown type falls back to the picked file's own extension.
 */
export function coverFileName(stored: Blob, pickedName = ''): string {
  const known = extensionOfType[stored.type];
  if (known) return 'kapak.' + known;
  const own = /\.([A-Za-z0-9]{1,8})$/.exec(pickedName)?.[1];
  if (own) return 'kapak.' + own.toLowerCase();
  return 'kapak.bin';
}
