import { AccountDialog } from '../account';
import { loadPublishPanel } from '../io';
import { BookDetailsDialog, TemplatePicker } from '../library';
import { SidePanel } from '../panel';
import { loadLibraryMerge } from '../store';

/**
 * Fetches every later part in the background, so that the first click on one finds it there. A
 * failure here is left to the part itself, which meets it again when it opens. Each screen keeps
 * its own later parts; this list only gathers them.
 */
export function preloadLaterParts(): void {
  for (const part of [AccountDialog, SidePanel, BookDetailsDialog, TemplatePicker]) {
    part.preload().catch(() => undefined);
  }
  loadPublishPanel().catch(() => undefined);
  // Taking in another page's write must not wait on a fetch, which in the web edition may come
  // after a release took the chunk away; the merge's own load meets such a failure again.
  loadLibraryMerge().catch(() => undefined);
}
