import { Inflate } from 'fflate';

// Reads single entries out of a ZIP archive (a .docx) without unpacking the rest. The archive's own
// size fields are never trusted: an entry is inflated in small steps and given up as soon as its
// output passes the caller's limit, so a small file that inflates to gigabytes, or that lies about
// its size, never costs more memory than the limit.

const END_OF_DIRECTORY = 0x06054b50;
const DIRECTORY_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
/** Compressed bytes handed to the inflater at a time; deflate expands at most about 1,032 times. */
const STEP = 1024;

export class EntryTooLarge extends Error {
  constructor() {
    super('entry is larger than the limit');
  }
}

interface DirectoryEntry {
  name: string;
  method: number;
  flags: number;
  compressedSize: number;
  size: number;
  localOffset: number;
}

function view(bytes: Uint8Array): DataView {
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function findEndOfDirectory(data: DataView): number {
  // The record is 22 bytes plus a comment of at most 65,535 bytes, at the very end.
  const lowest = Math.max(0, data.byteLength - 22 - 0xffff);
  for (let at = data.byteLength - 22; at >= lowest; at--) {
    if (data.getUint32(at, true) === END_OF_DIRECTORY) return at;
  }
  throw new Error('not a ZIP archive');
}

function readDirectory(bytes: Uint8Array): DirectoryEntry[] {
  const data = view(bytes);
  const end = findEndOfDirectory(data);
  const count = data.getUint16(end + 10, true);
  let at = data.getUint32(end + 16, true);
  const names = new TextDecoder();
  const entries: DirectoryEntry[] = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > data.byteLength || data.getUint32(at, true) !== DIRECTORY_ENTRY) {
      throw new Error('damaged ZIP directory');
    }
    const nameLength = data.getUint16(at + 28, true);
    const extraLength = data.getUint16(at + 30, true);
    const commentLength = data.getUint16(at + 32, true);
    if (at + 46 + nameLength > data.byteLength) throw new Error('damaged ZIP directory');
    entries.push({
      flags: data.getUint16(at + 8, true),
      method: data.getUint16(at + 10, true),
      compressedSize: data.getUint32(at + 20, true),
      size: data.getUint32(at + 24, true),
      localOffset: data.getUint32(at + 42, true),
      name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
    });
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries;
}

function compressedData(bytes: Uint8Array, entry: DirectoryEntry): Uint8Array {
  const data = view(bytes);
  const at = entry.localOffset;
  if (at + 30 > data.byteLength || data.getUint32(at, true) !== LOCAL_HEADER) {
    throw new Error('damaged ZIP entry');
  }
  const start = at + 30 + data.getUint16(at + 26, true) + data.getUint16(at + 28, true);
  // A size of 0xFFFFFFFF means a ZIP64 entry, which no word processor writes for a document part.
  if (entry.compressedSize === 0xffffffff || start + entry.compressedSize > data.byteLength) {
    throw new Error('damaged ZIP entry');
  }
  return bytes.subarray(start, start + entry.compressedSize);
}

function inflateBounded(compressed: Uint8Array, limit: number): Uint8Array {
  const parts: Uint8Array[] = [];
  let total = 0;
  let finished = false;
  const inflater = new Inflate((chunk, final) => {
    total += chunk.length;
    if (total > limit) throw new EntryTooLarge();
    parts.push(chunk);
    if (final) finished = true;
  });
  for (let at = 0; at < compressed.length; at += STEP) {
    const last = at + STEP >= compressed.length;
    inflater.push(compressed.subarray(at, at + STEP), last);
  }
  if (compressed.length === 0) inflater.push(new Uint8Array(0), true);
  if (!finished && total === 0 && compressed.length > 0) throw new Error('damaged ZIP entry');
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * The unpacked bytes of the entry named exactly `name`, or `undefined` when the archive has no such
 * entry. Throws `EntryTooLarge` when the entry declares, or turns out to hold, more than `limit`
 * bytes; any other damage throws an ordinary error.
 */
export function readZipEntry(bytes: Uint8Array, name: string, limit: number): Uint8Array | undefined {
  const entry = readDirectory(bytes).find((candidate) => candidate.name === name);
  if (!entry) return undefined;
  if (entry.size > limit) throw new EntryTooLarge();
  if (entry.flags & 1) throw new Error('encrypted ZIP entry');
  const compressed = compressedData(bytes, entry);
  if (entry.method === 0) {
    if (compressed.length > limit) throw new EntryTooLarge();
    return compressed.slice();
  }
  if (entry.method !== 8) throw new Error('unsupported ZIP compression');
  return inflateBounded(compressed, limit);
}
