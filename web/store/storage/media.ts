// Media blobs (covers, narration) live in the database under keys of their
// own, outside the library snapshot, which keeps only a reference to each.
import { database, mediaKey } from './database';
import { newId, type MediaRef } from '../records';

export function putMedia(id: string, blob: Blob): Promise<void> {
  return database.set(mediaKey(id), blob);
}

export async function getMedia(id: string): Promise<Blob | undefined> {
  return (await database.get<Blob>(mediaKey(id))) ?? undefined;
}

/** A blob that fails to be deleted merely stays behind unreferenced. */
export async function deleteMedia(id: string): Promise<void> {
  try {
    await database.del(mediaKey(id));
  } catch {
    // nothing to report
  }
}

export function newMediaRef(blob: Blob, name: string, extra: Partial<MediaRef> = {}): MediaRef {
  return {
    id: newId(),
    name,
    type: blob.type || 'application/octet-stream',
    size: blob.size,
    ...extra,
  };
}
