import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';

const session = startDistSession();

test('the built page boots and renders into #root', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  expect(errors).toEqual([]);
  await context.close();
});
