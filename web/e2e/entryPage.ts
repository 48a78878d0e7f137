// A page that bundles one entry module and nothing else, for what needs a real engine but not the
// app's screens (image decoding, canvas, cross-origin requests). Built into a temporary folder of
// its own, so test files running side by side never share an output folder.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import {
  collectPageErrors,
  launchChromium,
  newIsolatedContext,
  serveDist,
  type StaticServer,
} from './harness';

const appBuildConfig = fileURLToPath(new URL('../vite.config.ts', import.meta.url));

export interface EntryPage {
  /** The temporary folder, free for a test's own files; removed by `close`. */
  dir: string;
  page: Page;
  errors: string[];
  close(): Promise<void>;
}

/**
 * Bundles `entry` (TypeScript source) with `env` as its `import.meta.env`, serves it on 127.0.0.1
 * and opens it in a new chromium, resolving once the page has set `window[ready]`.
 */
export async function openEntryPage(
  prefix: string,
  entry: string,
  ready: string,
  env: Record<string, string> = {},
  options: { withAppBuild?: boolean } = {},
): Promise<EntryPage> {
  const dir = await mkdtemp(join(tmpdir(), prefix));
  let server: StaticServer | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await server?.close();
    await rm(dir, { recursive: true, force: true });
  };
  try {
    await writeFile(join(dir, 'entry.ts'), entry);
    await writeFile(
      join(dir, 'index.html'),
      '<!doctype html><html><head></head><body><script type="module" src="./entry.ts"></script></body></html>',
    );
    const define: Record<string, string> = {};
    for (const [key, value] of Object.entries(env)) define[`import.meta.env.${key}`] = JSON.stringify(value);
    // An entry that draws the program's own screens needs its build as the program gets it: the
    // JSX transform and the style sheet's Tailwind layers.
    await build({
      configFile: options.withAppBuild ? appBuildConfig : false,
      root: dir,
      logLevel: 'error',
      define,
      build: { outDir: join(dir, 'dist'), emptyOutDir: true, modulePreload: { polyfill: false } },
    });
    server = await serveDist(join(dir, 'dist'));
    browser = await launchChromium();
    const page = await (await newIsolatedContext(browser)).newPage();
    const errors = collectPageErrors(page);
    await page.goto(server.origin + '/');
    await page.waitForFunction((name) => name in window, ready);
    return { dir, page, errors, close };
  } catch (error) {
    await close();
    throw error;
  }
}
