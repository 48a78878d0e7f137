import { lazyPart } from '../../frame';

// The writing view's notices and their texts in every language: each is a chunk of its own,
// fetched by its gate (`noticeGates.tsx`) only once it has something to show.
export const ConflictBanner = lazyPart(
  () => import('./ConflictBanner'),
  (module) => module.ConflictBanner,
);
export const ReplacedChapterNotice = lazyPart(
  () => import('./ReplacedChapterNotice'),
  (module) => module.ReplacedChapterNotice,
);
export const DriveTrashNotice = lazyPart(
  () => import('./DriveTrashNotice'),
  (module) => module.DriveTrashNotice,
);
export const TrashedOpenNotice = lazyPart(
  () => import('./TrashedOpenNotice'),
  (module) => module.TrashedOpenNotice,
);
