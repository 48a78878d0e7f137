// A ZIP archive built entry by entry, so that the page can breathe between
// entries: deflating a whole publication in one call blocks the page for a
// tenth of a second or more on a long book. fflate deflates each entry and
// writes its records; the records are then laid end to end and the central
// directory's offsets set to where each entry finally lands.
import { zipSync, type ZipOptions } from 'fflate';

/** One archive entry: its path, its bytes and, when not the default, its compression. */
export type ZipEntry = [name: string, data: Uint8Array, options?: ZipOptions];

const endRecordSize = 22;

function readUint32(bytes: Uint8Array, at: number): number {
  return new DataView(bytes.buffer, bytes.byteOffset + at, 4).getUint32(0, true);
}

/** The entries in the order given, as one archive; `pause` runs between entries and may hand the page back. */
export async function zipInSlices(entries: ZipEntry[], pause: () => Promise<void>): Promise<Uint8Array> {
  const mtime = new Date();
  const locals: Uint8Array[] = [];
  const centrals: Uint8Array[] = [];
  let offset = 0;
  for (const [name, data, options] of entries) {
    const single = zipSync({ [name]: [data, { ...options, mtime }] });
    const end = single.length - endRecordSize;
    const centralAt = readUint32(single, end + 16);
    const local = single.subarray(0, centralAt);
    const central = single.slice(centralAt, end);
    if (offset > 0xffffffff || entries.length > 0xffff) throw new Error('archive too large');
    // Offset of the entry's local header, as the central directory records it.
    new DataView(central.buffer).setUint32(42, offset, true);
    locals.push(local);
    centrals.push(central);
    offset += local.length;
    await pause();
  }
  const centralSize = centrals.reduce((sum, central) => sum + central.length, 0);
  const archive = new Uint8Array(offset + centralSize + endRecordSize);
  let at = 0;
  for (const part of [...locals, ...centrals]) {
    archive.set(part, at);
    at += part.length;
  }
  const endRecord = new DataView(archive.buffer, at, endRecordSize);
  endRecord.setUint32(0, 0x06054b50, true);
  endRecord.setUint16(8, entries.length, true);
  endRecord.setUint16(10, entries.length, true);
  endRecord.setUint32(12, centralSize, true);
  endRecord.setUint32(16, offset, true);
  return archive;
}
