import { lazyPart } from './lazyPart';

// The parts that no first screen draws: each is a chunk of its own, fetched when it first opens or
// when `preloadLaterParts` runs once the first screen is up.
export const AccountDialog = lazyPart(
  () => import('./AccountDialog'),
  (module) => module.AccountDialog,
);
export const SidePanel = lazyPart(
  () => import('./SidePanel'),
  (module) => module.SidePanel,
);
export const BookDetailsDialog = lazyPart(
  () => import('./BookDetailsDialog'),
  (module) => module.BookDetailsDialog,
);
export const TemplatePicker = lazyPart(
  () => import('./TemplatePicker'),
  (module) => module.TemplatePicker,
);

/**
 * Fetches every later part in the background, so that the first click on one finds it there. A
 * failure here is left to the part itself, which meets it again when it opens.
 */
export function preloadLaterParts(): void {
  for (const part of [AccountDialog, SidePanel, BookDetailsDialog, TemplatePicker]) {
    part.preload().catch(() => undefined);
  }
}
