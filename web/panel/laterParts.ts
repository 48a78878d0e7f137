import { lazyPart } from '../frame';

// The side panel is drawn by no first screen: a chunk of its own, fetched when it first opens or
// when the frame preloads the later parts once the first screen is up.
export const SidePanel = lazyPart(
  () => import('./SidePanel'),
  (module) => module.SidePanel,
);
