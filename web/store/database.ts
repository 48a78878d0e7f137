// The web engine's database as the library and the media blobs use it: the
// default store of idb-keyval ("keyval-store" / "keyval"), values kept by
// structured clone. Reached through one object so that tests can stand in a
// failing read or write where a real engine would fail.
import { del, get, set } from 'idb-keyval';

export const database = {
  get<T>(key: string): Promise<T | undefined> {
    return get<T>(key);
  },
  set(key: string, value: unknown): Promise<void> {
    return set(key, value);
  },
  del(key: string): Promise<void> {
    return del(key);
  },
};

export function libraryKey(owner: string | null): string {
  return 'quillborne:platform:v1:' + (owner ?? 'guest');
}

export function mediaKey(id: string): string {
  return 'quillborne:media:' + id;
}
