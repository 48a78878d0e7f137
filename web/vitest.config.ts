import { defineConfig } from 'vitest/config';
import { buildDefaults } from './buildSettings';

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
  },
});
