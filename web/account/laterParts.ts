import { lazyPart } from '../frame';

// The account dialog is drawn by no first screen: a chunk of its own, fetched when it first opens
// or when the frame preloads the later parts once the first screen is up.
export const AccountDialog = lazyPart(
  () => import('./AccountDialog'),
  (module) => module.AccountDialog,
);
