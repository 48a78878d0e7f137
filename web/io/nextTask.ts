// Long imports and exports hand the page back between their steps so typing and drawing go on.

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
