// Runs before every unit test file: one generous bound for the waits on a condition, and the
// file's pages kept to a browser of their own.
import { vi } from 'vitest';
import { WAIT_BOUND } from './bounds';

// A busy machine stretches the second that the test libraries allow by default, see WAIT_BOUND.
const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) =>
  waitFor(
    callback,
    typeof options === 'number' ? options : { timeout: WAIT_BOUND, ...options },
  )) as typeof vi.waitFor;

// Each test file is one browser. Node's BroadcastChannel reaches every worker thread of the process,
// so the pages of files that run side by side would hear one another: another file's sign-in held
// a file's passes or made it ask who is signed in once more than it counted. A name of the file's
// own keeps a channel within its browser, as the browser keeps it within its origin.
if (typeof BroadcastChannel === 'function') {
  const Shared = BroadcastChannel;
  const browser = crypto.randomUUID();
  globalThis.BroadcastChannel = class extends Shared {
    constructor(name: string) {
      super(name + '@' + browser);
    }
  };
}

// Only the DOM tests load the testing library; the Node tests do not pay for it.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: WAIT_BOUND });
}
