import { defineConfig } from 'vitest/config';
import { E2E_WAIT_BOUND } from './testing/bounds';

// End-to-end tests drive Debian's chromium against the built ../dist.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.ts'],
    environment: 'node',
    // A test starts a page, often a browser and a stand-in server: a minute on an idle machine
    // would be a fault, two beside a busy build are not.
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // One file at a time: each starts its own chromium, and two beside each other on a busy
    // machine only make both slow enough to fail their waits.
    fileParallelism: false,
    expect: { poll: { timeout: E2E_WAIT_BOUND } },
  },
});
