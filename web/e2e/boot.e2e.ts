import { afterAll, beforeAll, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import {
  collectPageErrors,
  launchChromium,
  newIsolatedContext,
  serveDist,
  type StaticServer,
} from './harness';

let server: StaticServer;
let browser: Browser;

beforeAll(async () => {
  server = await serveDist();
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

test('the built page boots and renders into #root', async () => {
  const context = await newIsolatedContext(browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(server.origin + '/');
  await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  expect(errors).toEqual([]);
  await context.close();
});
