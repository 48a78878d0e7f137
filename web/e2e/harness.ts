// Shared set-up for the end-to-end tests: a static server for the built
// ../dist on 127.0.0.1 and Debian's chromium driven by playwright-core.
// Every request that leaves 127.0.0.1 is aborted, so a test never reaches
// the network (the page names a web-font service, for instance).
import { createServer, type Server } from 'node:http';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { serveFrontEnd } from '../../tests/standins/static-files.mjs';
import { E2E_WAIT_BOUND } from '../testing/bounds';

export const distDir = fileURLToPath(new URL('../../dist', import.meta.url));

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

/** Serves `root` like the desktop shell does: unknown paths get index.html. */
export async function serveDist(root = distDir): Promise<StaticServer> {
  const server: Server = createServer((req, res) => {
    void serveFrontEnd(res, root, new URL(req.url ?? '/', 'http://127.0.0.1').pathname);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('server has no port');
  return {
    origin: `http://127.0.0.1:${address.port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Headless chromium that resolves 127.0.0.1 and, for a test that needs a second origin, `alsoResolve`. */
export async function launchChromium(alsoResolve: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' +
        alsoResolve.map((host) => ', EXCLUDE ' + host).join(''),
    ],
  });
}

/** A fresh context whose requests outside 127.0.0.1 are aborted. */
export async function newIsolatedContext(browser: Browser): Promise<BrowserContext> {
  const context = await browser.newContext();
  // Waits for a selector, an event or an action's target get the bound that the tests' polls
  // have: the engine's default half minute is short for a page beside a busy build.
  context.setDefaultTimeout(E2E_WAIT_BOUND);
  await context.route(
    (url) => url.hostname !== '127.0.0.1',
    (route) => route.abort(),
  );
  return context;
}

/** Collects uncaught page errors so a test can assert there were none. */
export function collectPageErrors(page: Page): string[] {
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  return errors;
}

export interface DistSession {
  server: StaticServer;
  browser: Browser;
}

/** Starts the server of the built app and one chromium for the calling test file. */
export function startDistSession(root = distDir): DistSession {
  const session = {} as DistSession;
  beforeAll(async () => {
    session.server = await serveDist(root);
    session.browser = await launchChromium();
  });
  afterAll(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

/** Makes a book from the shelf's template picker (`template` starts its button's name) and waits for its editor. */
export async function newBookFromTemplate(page: Page, template: string): Promise<void> {
  await page.getByRole('button', { name: 'New book' }).click();
  await page
    .getByRole('dialog')
    .getByRole('button', { name: new RegExp('^' + template.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) })
    .click();
  await page.waitForSelector('.cm-content');
}
