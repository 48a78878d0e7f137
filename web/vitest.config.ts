import { availableParallelism } from 'node:os';
import { defineConfig } from 'vitest/config';
import { buildDefaults } from './buildSettings';
import { WAIT_BOUND } from './testing/bounds';

const define: Record<string, string> = {};
for (const [key, value] of Object.entries(buildDefaults)) {
  define[`import.meta.env.${key}`] = JSON.stringify(value);
}

// Logic tests run in Node; a test that needs a DOM says so with
// `// @vitest-environment jsdom` at its top.
export default defineConfig({
  define,
  test: {
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'e2e/**'],
    environment: 'node',
    // Threads, not forks: every test file starts a fresh worker, and a forked worker boots a whole
    // Node process first. Beside forty busy loops that boot took longer than the minute Vitest
    // allows a worker to start; a thread starts in a fraction of it (and the run takes a quarter
    // less processor time).
    // Half the cores: a jsdom worker takes a few hundred megabytes and a core of its own, and more
    // workers than that only fight each other (and the native build or a writer's other work)
    // for the same cores without finishing sooner.
    pool: 'threads',
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
    // A jsdom test that takes half a second on an idle machine takes twenty times that beside a
    // busy build; five seconds failed tests that were only slow. A test that hangs still fails.
    testTimeout: 30_000,
    // Hooks start stand-in servers and fresh databases for a whole file: on a machine loaded
    // seven times over its cores, one took past thirty seconds.
    hookTimeout: 60_000,
    setupFiles: ['./testing/setup.ts'],
    expect: { poll: { timeout: WAIT_BOUND } },
  },
});
