// The Drive connection as the built app boots with it: a library marked as connected waits for the
// writer when no token can be had silently (here Google's script cannot load at all), and the
// writing view's account icon shows the connection without any account signed in. The boot's silent
// restore asks Google's script for a token, which shows in the page's requests.
import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';

const session = startDistSession();

test.each([
  ['connected', 'writer@example.com', 'lucide-cloud'],
  ['not connected', null, 'lucide-cloud-off'],
])('a guest library %s shows the matching account icon in the writing view', async (_name, marker, icon) => {
  const context = await newIsolatedContext(session.browser);
  if (marker) {
    await context.addInitScript((value) => localStorage.setItem('quillborne:drive:guest', value), marker);
  }
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  const asked: string[] = [];
  page.on('request', (request) => asked.push(request.url()));
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await newBookFromTemplate(page, 'Blank book');
  const account = page.getByRole('button', { name: 'Account' });
  await expect.poll(() => account.locator('svg').getAttribute('class')).toContain(icon);
  if (marker) expect(await account.locator('svg').getAttribute('class')).not.toContain('cloud-off');
  expect(asked.some((url) => url.endsWith('/gsi/client'))).toBe(marker !== null);
  expect(errors).toEqual([]);
  await context.close();
});

test('the account dialog hosts the Drive card; a connection that cannot reach Google says so', async () => {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await page.getByRole('button', { name: 'Account' }).click();
  const dialog = page.getByRole('dialog');
  const card = dialog.locator('.card', { hasText: 'Google Drive' });
  await expect.poll(() => card.locator('.dot').textContent()).toBe('Not connected');
  // Google's script lies outside 127.0.0.1 here, so the interactive token cannot be had.
  await card.getByRole('button', { name: 'Connect Google Drive' }).click();
  await expect.poll(() => card.getByRole('alert').textContent()).toBe('Could not connect to Google.');
  expect(await page.evaluate(() => localStorage.getItem('quillborne:drive:guest'))).toBeNull();
  expect(errors).toEqual([]);
  await context.close();
});
