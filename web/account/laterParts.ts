import { lazyPart } from '../frame';
import { DriveCard } from './driveCardPart';

// The account dialog is drawn by no first screen: a chunk of its own, fetched when it first opens
// or when the frame preloads the later parts once the first screen is up. Its Drive card is fetched
// with it, so the dialog's first frame already holds the card instead of growing under the pointer.
export const AccountDialog = lazyPart(
  () => Promise.all([import('./AccountDialog'), DriveCard.preload()]).then(([module]) => module),
  (module) => module.AccountDialog,
);

// A notice about guest books is due only after a switch to the account's library took some off
// the screen: it and the sync notices' texts are fetched then, by the notice's gate.
export const GuestBooksNotice = lazyPart(
  () => import('./GuestBooksNotice'),
  (module) => module.GuestBooksNotice,
);
