// The web edition's sign-in in Chromium, served by the stand-in account service at its own origin:
// a passkey made with Chromium's virtual authenticator, its recovery code, signing out and in
// again, and the library switching between the account's books and the guest's, each intact.
// The page is opened at http://localhost, since a passkey's relying party must be a domain name.
import { createHash, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  createStandInGoogle,
  startAccountService,
  type AccountService,
  type StandInGoogle,
} from '../../tests/standins/account-service.mjs';
import { de } from '../i18n/catalogue/de';
import { E2E_WAIT_BOUND } from '../testing/bounds';
import { collectPageErrors, distDir, launchChromium, newBookFromTemplate } from './harness';

let service: AccountService;
let google: StandInGoogle;
let browser: Browser;
let origin: string;

beforeAll(async () => {
  google = createStandInGoogle();
  service = await startAccountService({ staticDir: distDir, google });
  origin = service.url.replace('127.0.0.1', 'localhost');
  browser = await launchChromium(['localhost']);
});

afterAll(async () => {
  await browser?.close();
  await service?.stop();
});

async function pageWithAuthenticator(): Promise<{ context: BrowserContext; page: Page }> {
  const context = await browser.newContext();
  await context.route(
    (url) => url.hostname !== '127.0.0.1' && url.hostname !== 'localhost',
    (route) => route.abort(),
  );
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('WebAuthn.enable');
  await cdp.send('WebAuthn.addVirtualAuthenticator', {
    options: {
      protocol: 'ctap2',
      transport: 'internal',
      hasResidentKey: true,
      hasUserVerification: true,
      isUserVerified: true,
      automaticPresenceSimulation: true,
    },
  });
  return { context, page };
}

const poll = { timeout: 20_000, interval: 100 };

async function newBookWith(page: Page, words: string) {
  await newBookFromTemplate(page, 'Blank book');
  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type(words);
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.workspace-library');
}

const shelf = (page: Page) =>
  page.evaluate(() => document.querySelector('.workspace-library')?.textContent ?? '');

async function openAccount(page: Page) {
  await page.getByRole('button', { name: 'Account', exact: true }).click();
  await page.waitForSelector('[role="dialog"][aria-label="Account"]');
}

const inDialog = (page: Page, name: string) =>
  page.locator('[role="dialog"]').getByRole('button', { name, exact: true });

/** Reads the recovery code on show and leaves the code screen the only way it allows. */
async function keepRecoveryCode(page: Page): Promise<string> {
  const code = (await page.locator('.codebox').textContent()) ?? '';
  await page.getByLabel('I saved the code somewhere safe').check();
  await inDialog(page, 'Close').click();
  await page.waitForSelector('[role="dialog"]', { state: 'detached' });
  return code;
}

async function signOut(page: Page) {
  await openAccount(page);
  await inDialog(page, 'Sign out').click();
  await page.waitForSelector('[role="dialog"]', { state: 'detached' });
}

describe('the web edition’s account', () => {
  test('passkey, recovery code and sign-out switch between the account’s library and the guest’s', async () => {
    const { context, page } = await pageWithAuthenticator();
    const errors = collectPageErrors(page);
    await page.goto(origin + '/');
    await page.waitForSelector('.workspace-library');
    await newBookWith(page, 'Guest words stay here.');
    await expect.poll(() => shelf(page), poll).toContain('Guest words stay here.');

    // A new account with a passkey: its library starts empty, the guest's books stay behind.
    await openAccount(page);
    await inDialog(page, 'Create account').click();
    await page.getByPlaceholder('Your name (optional)').fill('Ann');
    await inDialog(page, 'Create account').click();
    const firstCode = await keepRecoveryCode(page);
    expect(firstCode).toMatch(/^[A-Z2-9]{5}(-[A-Z2-9]{5}){3}$/);
    await expect.poll(() => shelf(page), poll).not.toContain('Guest words');
    // The book the writer had just written as a guest is said to be in the guest library.
    expect(await page.getByRole('status').filter({ hasText: 'guest library' }).count()).toBe(1);
    const me = await page.evaluate(() => fetch('/api/me').then((r) => r.json()));
    expect(me.user.name).toBe('Ann');

    await newBookWith(page, 'Ann words travel.');
    // The scheduler's pass brings the book to the service.
    await expect
      .poll(
        () => service.bookIds(me.user.id).flatMap((id) => service.book(me.user.id, id)?.items ?? []),
        poll,
      )
      .toEqual([expect.objectContaining({ body: expect.stringContaining('Ann words travel.') })]);
    await openAccount(page);
    await expect.poll(() => page.locator('.card .dot').first().textContent(), poll).toBe('Synced');
    await inDialog(page, 'Close').click();

    await signOut(page);
    await expect.poll(() => shelf(page), poll).toContain('Guest words stay here.');
    expect(await shelf(page)).not.toContain('Ann words');

    // The passkey signs in again, and the dialog closes by itself.
    await openAccount(page);
    await inDialog(page, 'Sign in with passkey').click();
    await page.waitForSelector('[role="dialog"]', { state: 'detached' });
    await expect.poll(() => shelf(page), poll).toContain('Ann words travel.');
    expect(await shelf(page)).not.toContain('Guest words');

    // The recovery code signs in without the passkey and is replaced by a new one.
    await signOut(page);
    await expect.poll(() => shelf(page), poll).toContain('Guest words stay here.');
    await openAccount(page);
    await inDialog(page, 'Use recovery code').click();
    await page.getByPlaceholder('XXXXX-XXXXX-XXXXX-XXXXX').fill(firstCode);
    await inDialog(page, 'Use recovery code').click();
    const secondCode = await keepRecoveryCode(page);
    expect(secondCode).not.toBe(firstCode);
    await expect.poll(() => shelf(page), poll).toContain('Ann words travel.');

    // The title bar's account button names each status in the writer's language.
    await page.getByLabel('Language').selectOption('de');
    await page.locator('.book-open').first().click();
    await page.waitForSelector('.cm-content');
    const button = page.getByRole('button', { name: de.account, exact: true });
    const title = () => button.getAttribute('title');
    // The status alone: a book that could not be sent is named after it, through the passes that retry it.
    const status = async () => (await title())?.split(' · ').slice(0, 2).join(' · ');
    const said = (key: 'syncIdle' | 'syncing' | 'syncError' | 'syncOffline') => de.account + ' · ' + de[key];
    const pass = () => page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect.poll(title, poll).toBe(said('syncIdle'));

    const held = service.stall({ method: 'GET', path: '/api/books' });
    await pass();
    await held.reached;
    await expect.poll(title, poll).toBe(said('syncing'));
    held.release();
    await expect.poll(title, poll).toBe(said('syncIdle'));

    service.fail({ status: 500, method: 'POST', path: '/api/books/' });
    await pass();
    await expect.poll(status, poll).toBe(said('syncError'));
    expect(await title()).toMatch(/ · „.+“ .*500/);
    await button.click();
    await expect.poll(() => page.locator('.card .dot').first().textContent(), poll).toBe(de.syncError);
    await page.getByRole('button', { name: de.close, exact: true }).first().click();

    await context.setOffline(true);
    await pass();
    await expect.poll(status, poll).toBe(said('syncOffline'));
    await context.setOffline(false);
    // Back online, the pass gets the book through, and its name goes with the failure.
    await expect.poll(title, poll).toBe(said('syncIdle'));

    // Signing out brings the guest's book back, as it was.
    await button.click();
    await page.getByRole('button', { name: de.signOut, exact: true }).click();
    await page.waitForSelector('[role="dialog"]', { state: 'detached' });
    await page.keyboard.press('Control+Shift+L');
    await expect.poll(() => shelf(page), poll).toContain('Guest words stay here.');
    expect(errors).toEqual([]);
    await context.close();
  }, 90_000);
});

const SIGNED_IN_PAGE = 'Quillborne desktop is signed in. You can close this tab.';

/**
 * The desktop program's loopback listener: takes one redirect and keeps its query. `query` fails
 * with a message of its own when no redirect came within the wait bound.
 */
async function loopbackListener() {
  let received!: (query: URLSearchParams) => void;
  const arrived = new Promise<URLSearchParams>((resolve) => (received = resolve));
  const server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/plain' });
    res.end(SIGNED_IN_PAGE);
    received(new URL(req.url ?? '/', 'http://127.0.0.1').searchParams);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('no port');
  let bound: ReturnType<typeof setTimeout> | undefined;
  const query = Promise.race([
    arrived,
    new Promise<never>((_, fail) => {
      bound = setTimeout(
        () => fail(new Error(`no redirect reached the loopback listener within ${E2E_WAIT_BOUND} ms`)),
        E2E_WAIT_BOUND,
      );
    }),
  ]).finally(() => clearTimeout(bound));
  // A test that fails before it awaits the query must not leave its bound to reject unheard.
  query.catch(() => undefined);
  const close = () =>
    new Promise<void>((done) => {
      clearTimeout(bound);
      server.close(() => done());
      server.closeAllConnections();
    });
  return { port: address.port, query, close };
}

describe('approving a desktop sign-in in the browser', () => {
  test('the signed-in writer approves; the code reaches the loopback listener and buys the desktop its token', async () => {
    const ann = service.addAccount({ id: 'ann-approves', name: 'Ann Approves' });
    const listener = await loopbackListener();
    const verifier = randomBytes(48).toString('base64url');
    const challenge = createHash('sha256').update(verifier).digest('base64url');
    const state = randomBytes(16).toString('base64url');
    const context = await browser.newContext();
    await context.route(
      (url) => url.hostname !== '127.0.0.1',
      (route) => route.abort(),
    );
    await context.addCookies([service.sessionCookie(ann.id)]);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    const query = `?desktop=${listener.port}&state=${state}&challenge=${challenge}`;
    await page.goto(service.url + '/' + query);
    await page.waitForSelector('.workspace-library');
    // The start asks the service who is signed in; the book must go into Ann's library.
    const accountButton = page.getByRole('button', { name: 'Account', exact: true });
    await expect.poll(() => accountButton.getAttribute('title'), poll).not.toBe('Account · Sync off');
    // The library page does not ask; the writing view does, while the query is still there.
    expect(await page.locator('[role="dialog"]').count()).toBe(0);
    await page.getByRole('button', { name: 'New book' }).click();
    await page
      .getByRole('dialog')
      .getByRole('button', { name: /^Blank book/ })
      .click();
    const approval = page.locator('[role="dialog"][aria-label="Desktop app"]');
    await approval.getByText('Ann Approves').waitFor({ timeout: 20_000 });
    await approval.getByRole('button', { name: 'Approve', exact: true }).click();

    const redirect = await listener.query;
    expect(redirect.get('state')).toBe(state);
    // The query reaches the listener before the browser has shown its answer. The writer's tab ends
    // on the listener's page; a context closed while that navigation was still coming in held the
    // close for about a minute now and then.
    await page.waitForURL((url) => url.port === String(listener.port), { timeout: E2E_WAIT_BOUND });
    await expect.poll(() => page.textContent('body'), poll).toContain(SIGNED_IN_PAGE);
    const code = redirect.get('code') ?? '';
    // What the desktop program does next: the code and its verifier for the bearer token.
    const exchange = await fetch(service.url + '/api/auth/desktop/token', {
      method: 'POST',
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: JSON.stringify({ code, verifier }, null, 2),
    });
    expect(exchange.status).toBe(200);
    const { token } = (await exchange.json()) as { token: string };
    const me = await fetch(service.url + '/api/me', { headers: { authorization: 'Bearer ' + token } });
    expect(((await me.json()) as { user: { name: string } }).user.name).toBe('Ann Approves');
    expect(errors).toEqual([]);
    await context.close();
    await listener.close();
  }, 120_000);
});

/**
 * Google's browser sign-in script as the page sees it: `google.accounts.id` draws one button that
 * answers with the ID token the test put in `window.qbIdToken`.
 */
const standInGsi = `
window.google = { accounts: { id: {
  initialize(config) { window.qbGsi = config; },
  renderButton(host, options) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = 'Continue with Google';
    button.dataset.options = JSON.stringify(options);
    button.onclick = () => window.qbGsi.callback({ credential: window.qbIdToken });
    host.replaceChildren(button);
  },
} } };`;

describe('Google’s sign-in button', () => {
  test('a new Google identity makes an account with a recovery code; the next time it signs in', async () => {
    const context = await browser.newContext();
    await context.route('https://accounts.google.com/gsi/client', (route) =>
      route.fulfill({ contentType: 'text/javascript', body: standInGsi }),
    );
    await context.route(
      (url) => url.hostname !== '127.0.0.1' && url.hostname !== 'accounts.google.com',
      (route) => route.abort(),
    );
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(service.url + '/');
    await page.waitForSelector('.workspace-library');
    await page.evaluate(
      (token) => ((window as unknown as { qbIdToken: string }).qbIdToken = token),
      google.idToken({ sub: 'g-bea', name: 'Bea' }),
    );

    await openAccount(page);
    const googleButton = page.getByRole('button', { name: 'Continue with Google' });
    expect(JSON.parse((await googleButton.getAttribute('data-options')) ?? '{}')).toEqual({
      theme: 'outline',
      size: 'large',
      text: 'continue_with',
      shape: 'pill',
      locale: 'en',
    });
    await googleButton.click();
    expect(await keepRecoveryCode(page)).toMatch(/^[A-Z2-9]{5}(-[A-Z2-9]{5}){3}$/);
    await openAccount(page);
    await expect.poll(() => page.locator('.card').first().textContent(), poll).toContain('Bea');
    // Google is linked now: the signed-in card offers no Google button.
    await expect.poll(() => page.getByRole('button', { name: 'Continue with Google' }).count(), poll).toBe(0);
    await inDialog(page, 'Sign out').click();
    await page.waitForSelector('[role="dialog"]', { state: 'detached' });

    await openAccount(page);
    await page.getByRole('button', { name: 'Continue with Google' }).click();
    await expect.poll(() => page.locator('.card').first().textContent(), poll).toContain('Bea');
    expect(errors).toEqual([]);
    await context.close();
  }, 60_000);
});

describe('a chapter changed on two devices', () => {
  test('names the chapter whose text gave way and opens its versions, where the writer’s text is', async () => {
    const ann = service.addAccount({ id: 'ann-conflict', name: 'Ann Conflict' });
    const bookId = 'shared-book';
    // The other device, speaking to the service with its own token.
    const otherDevice = async (body: unknown) => {
      const reply = await fetch(service.url + '/api/books/' + bookId + '/sync', {
        method: 'POST',
        headers: { 'content-type': 'application/json', authorization: 'Bearer ' + ann.token },
        body: JSON.stringify(body),
      });
      return (await reply.json()) as { accepted: Record<string, number>; cursor: number };
    };
    const first = await otherDevice({
      cursor: 0,
      meta: { title: 'Shared', author: '' },
      order: ['c1'],
      items: [{ id: 'c1', kind: 'chapter', title: '', body: '# Storm\n\nthe first words', baseSeq: 0 }],
    });

    const context = await browser.newContext();
    await context.route(
      (url) => url.hostname !== '127.0.0.1',
      (route) => route.abort(),
    );
    await context.addCookies([service.sessionCookie(ann.id)]);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(service.url + '/');
    await expect.poll(() => shelf(page), poll).toContain('Shared');
    await page.locator('.book-open').first().click();
    await expect.poll(() => page.locator('.cm-content').textContent(), poll).toContain('the first words');

    await otherDevice({
      cursor: first.cursor,
      items: [
        { id: 'c1', kind: 'chapter', title: '', body: '# Storm\n\ntheir words', baseSeq: first.accepted.c1 },
      ],
    });
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' and mine');

    const notice = page.getByRole('status').filter({ hasText: 'Storm' });
    await notice.waitFor({ timeout: 30_000 });
    expect(await notice.textContent()).toContain(
      '“Storm” was also changed on another device. The chapter now holds that text',
    );
    await expect.poll(() => page.locator('.cm-content').textContent(), poll).toContain('their words');
    await notice.getByRole('button', { name: 'Open versions' }).click();
    await expect.poll(() => page.locator('.versions').first().textContent(), poll).toContain('and mine');
    expect(await page.getByRole('status').filter({ hasText: 'Storm' }).count()).toBe(0);
    expect(errors).toEqual([]);
    await context.close();
  }, 90_000);
});
