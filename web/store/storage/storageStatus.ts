// What the writer must be told about the library's storage beyond the save flags of the library
// store: a library that could not be read (and is being read again), a merge with what another
// page of this program wrote meanwhile, and a database that another page holds up. Kept apart so that the library store's shape stays as the
// other subsystems know it.
import { create } from 'zustand';
import type { CopiedChapter } from './libraryMerge';

export interface StorageStatus {
  /** The stored library could not be read; writes wait and the read is tried again. */
  loadFailed: boolean;
  /**
   * Chapters whose same words another page changed at the same time as this one: the chapter holds
   * the merge, and this page's whole text stands beside it as a conflict copy.
   */
  conflictCopies: CopiedChapter[];
  /** Opening the database waits behind another page's upgrade or deletion of it. */
  waiting: boolean;
}

export const storageStatus = create<StorageStatus>()(() => ({
  loadFailed: false,
  conflictCopies: [],
  waiting: false,
}));

/** The selector hook for screens. */
export const useStorageStatus = storageStatus;

/** The writer has read the merge notice. */
export function dismissMergeNotice(): void {
  storageStatus.setState({ conflictCopies: [] });
}
