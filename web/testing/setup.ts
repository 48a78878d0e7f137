// Gives the unit tests' waits on a condition the same generous bound, see WAIT_BOUND.
import { vi } from 'vitest';
import { WAIT_BOUND } from './bounds';

const waitFor = vi.waitFor.bind(vi);
vi.waitFor = ((callback, options) =>
  waitFor(
    callback,
    typeof options === 'number' ? options : { timeout: WAIT_BOUND, ...options },
  )) as typeof vi.waitFor;

// Only the DOM tests load the testing library; the Node tests do not pay for it.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom');
  configure({ asyncUtilTimeout: WAIT_BOUND });
}
