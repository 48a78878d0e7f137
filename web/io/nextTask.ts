// Long imports and exports hand the page back between their steps so typing and drawing go on.

/** How long an import or export may hold the page in one go. */
export const SLICE_MS = 40;

/** A new task of the page's loop: a message to itself, without the clamping and background throttling of timers. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Returns a function that yields to the page once more than `SLICE_MS` passed since the last turn. */
export function pageTurns(): () => Promise<void> {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < SLICE_MS) return;
    await nextTask();
    since = performance.now();
  };
}
