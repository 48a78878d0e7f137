// What the writer must be told about the library's storage beyond the save flags of the library
// store: a library that could not be read (and is being read again), a merge with what another
// page of this program wrote meanwhile, a database that another page holds up, and a page opened
// again after the web engine ended the one before, which may have taken its last keys with it. Kept apart so that the library store's shape stays as the
// other subsystems know it.
import { create } from 'zustand';
import type { CopiedChapter, PageChapter } from './libraryMerge';

/** A chapter this page had open when another page moved it to the trash, in the library of one owner. */
export interface TrashedOpenChapter extends PageChapter {
  owner: string | null;
}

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
  /**
   * The desktop program opened this page again after the web engine's process of the page before
   * ended while the writer worked: what was typed in its last moments may not have been written.
   */
  reopened: boolean;
  /**
   * Chapters this page showed when another page moved them to the trash: the page stands in another
   * chapter now, and the writer is told which one went and that the words typed in it are there.
   */
  trashedOpen: TrashedOpenChapter[];
}

export const storageStatus = create<StorageStatus>()(() => ({
  loadFailed: false,
  conflictCopies: [],
  waiting: false,
  reopened: false,
  trashedOpen: [],
}));

/** The selector hook for screens. */
export const useStorageStatus = storageStatus;

/** The writer has read the merge notice. */
export function dismissMergeNotice(): void {
  storageStatus.setState({ conflictCopies: [] });
}

/** This page was opened again after the one before it ended; the writer is told once. */
export function noteReopenedPage(): void {
  storageStatus.setState({ reopened: true });
}

/** The writer has read the notice of the reopened page. */
export function dismissReopenedNotice(): void {
  storageStatus.setState({ reopened: false });
}

const sameChapter = (a: TrashedOpenChapter, b: TrashedOpenChapter) =>
  a.owner === b.owner && a.bookId === b.bookId && a.itemId === b.itemId;

/** Another page moved the chapter this page showed to the trash; noted once. */
export function noteTrashedOpenChapter(entry: TrashedOpenChapter): void {
  const { trashedOpen } = storageStatus.getState();
  if (!trashedOpen.some((known) => sameChapter(known, entry))) {
    storageStatus.setState({ trashedOpen: [...trashedOpen, entry] });
  }
}

/** The writer has read the notice of a chapter moved to the trash elsewhere, or restored it. */
export function dismissTrashedOpenChapter(entry: TrashedOpenChapter): void {
  const { trashedOpen } = storageStatus.getState();
  storageStatus.setState({ trashedOpen: trashedOpen.filter((known) => !sameChapter(known, entry)) });
}
