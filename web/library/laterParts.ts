import { lazyPart } from '../frame';

// The library's dialogs that no first screen draws: each is a chunk of its own, fetched when it
// first opens or when the frame preloads the later parts once the first screen is up. The contents
// tree opens them too, through this folder's face.
export const BookDetailsDialog = lazyPart(
  () => import('./BookDetailsDialog'),
  (module) => module.BookDetailsDialog,
);
export const TemplatePicker = lazyPart(
  () => import('./TemplatePicker'),
  (module) => module.TemplatePicker,
);
