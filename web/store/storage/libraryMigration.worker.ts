// The worker that moves a first-layout library into the parted layout off the page's thread. It is
// given the library's key and answers true once the parted layout holds the library, false when it
// could not move it (the page then reads the first layout itself, as before).
import { migrateFirstLayout } from './libraryMigration';

self.onmessage = (event: MessageEvent<unknown>) => {
  const key = event.data;
  if (typeof key !== 'string') return;
  migrateFirstLayout(key).then(
    (moved) => self.postMessage(moved),
    () => self.postMessage(false),
  );
};
