// Where the keyboard focus stays after a command that the desktop shell answers late or with a
// failure: the Drive card's Disconnect and the account's Sign out while another program keeps the
// token file locked (the shell answers "timed out"), and an export's download that the shell could
// not save, or saved. The shell is stood in for by the page's global interface object.
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { syncNoticeTexts } from '../account/syncNoticeTexts';
import { ar } from '../i18n/catalogue/ar';
import { de } from '../i18n/catalogue/de';
import { en } from '../i18n/catalogue/en';
import { publishTexts } from '../io/export/publishTexts';
import { driveCardTexts } from '../sync/drive/driveCardTexts';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { putStored } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

const catalogues = { ar, en, de };
type Lang = keyof typeof catalogues;
// Right to left with a pack of its own, the main code's, and one of the shared pack: the unit tests
// of the card, the dialog and the export panel go through all nine.
const languages = Object.keys(catalogues) as Lang[];
const sizes = [
  { width: 800, height: 600 },
  { width: 1280, height: 820 },
];

/** The account service the desktop build talks to; the test answers for it. */
const ACCOUNT_ORIGIN = 'https://account.quillborne.invalid';

/**
 * A desktop page: the shell signs the account in when `signedIn`, holds a Google sign-in for Drive,
 * and answers both sign-outs as it does while another program keeps its token file locked: "timed
 * out", once its wait for the lock is over, which here is when the test says so (`lockWaitOver`).
 */
async function desktopContext(signedIn: boolean): Promise<BrowserContext> {
  const context = await newIsolatedContext(session.browser);
  await context.addInitScript((signedIn) => {
    (window as unknown as Record<string, unknown>).__QUILLBORNE__ = {
      core: {
        invoke: async (command: string) => {
          if (command === 'account_token') return signedIn ? 'token' : null;
          if (command === 'google_token') return { access_token: 'access', expires_in: 3600 };
          if (command === 'google_sign_out' || command === 'account_sign_out') {
            return new Promise((_resolve, reject) => {
              (window as unknown as Record<string, unknown>).__lockWaitOver = () => reject('timed out');
            });
          }
          return null;
        },
      },
    };
    // A library connected to Drive (its passes fail: nothing outside the test's server answers).
    if (!signedIn) localStorage.setItem('quillborne:drive:guest', 'writer@example.com');
  }, signedIn);
  if (signedIn) {
    await context.route(ACCOUNT_ORIGIN + '/**', (route, request) => {
      const path = new URL(request.url()).pathname;
      const body =
        path === '/api/me'
          ? { user: { id: 'u1', name: 'Ann' }, google: false }
          : path === '/api/books'
            ? { books: [] }
            : {};
      return route.fulfill({
        status: 200,
        contentType: 'application/json',
        headers: { 'access-control-allow-origin': '*' },
        body: JSON.stringify(body),
      });
    });
  }
  return context;
}

/** Where the focus is: inside the open dialog or not, and the accessible text of the element. */
function focusIs(page: Page) {
  return page.evaluate(() => {
    const active = document.activeElement;
    return {
      inDialog: active?.closest('[role="dialog"]') !== null && active !== null,
      text: active === document.body ? 'the page body' : (active?.textContent ?? '').trim(),
    };
  });
}

/** The failure's class, and whether it is drawn in the colour of the ordinary notes beside it. */
function failureLook(page: Page, text: string, notes: string) {
  return page.evaluate(
    ({ text, notes }) => {
      const alert = [...document.querySelectorAll('[role="alert"]')].find(
        (node) => node.textContent === text,
      );
      const note = document.querySelector(notes);
      return {
        className: alert?.className,
        sameAsNotes: !alert || !note || getComputedStyle(alert).color === getComputedStyle(note).color,
      };
    },
    { text, notes },
  );
}

/**
 * Presses `button` in the open dialog, waits for the failure `text`, and checks the focus: still on
 * the button, Tab going round inside the dialog, and Escape closing the dialog.
 */
async function failsKeepingFocus(page: Page, button: string, text: string): Promise<void> {
  const dialog = page.getByRole('dialog');
  const pressed = dialog.getByRole('button', { name: button, exact: true });
  await pressed.click();
  // The shell is at work: the button is held against a second press, and the focus stays on it.
  await page.waitForFunction(() => '__lockWaitOver' in window);
  await expect
    .poll(() =>
      pressed.evaluate((node) => (node as HTMLButtonElement).disabled || node.ariaDisabled === 'true'),
    )
    .toBe(true);
  expect(await focusIs(page)).toEqual({ inDialog: true, text: button });
  await page.evaluate(() => {
    const shell = window as unknown as { __lockWaitOver?: () => void };
    const lockWaitOver = shell.__lockWaitOver;
    delete shell.__lockWaitOver;
    lockWaitOver?.();
  });
  await page.getByRole('alert').filter({ hasText: text }).waitFor();
  const look = await failureLook(page, text, '[role="dialog"] .muted');
  expect(await focusIs(page)).toEqual({ inDialog: true, text: button });
  const controls = await dialog.locator('button:not([disabled])').count();
  for (let step = 0; step <= controls; step += 1) {
    await page.keyboard.press('Tab');
    expect((await focusIs(page)).inDialog).toBe(true);
  }
  await page.keyboard.press('Escape');
  await expect.poll(() => dialog.count()).toBe(0);
  expect(look).toEqual({ className: 'failure', sameAsNotes: false });
}

/** Opens the desktop page's library in the language and runs the steps at each window size. */
async function eachSize(lang: Lang, signedIn: boolean, steps: (page: Page) => Promise<void>): Promise<void> {
  const context = await desktopContext(signedIn);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(`${session.server.origin}/?lang=${lang}`);
  await page.waitForSelector(`html[lang="${lang}"] .workspace-library`);
  for (const size of sizes) {
    await page.setViewportSize(size);
    await steps(page);
  }
  expect(errors).toEqual([]);
  await context.close();
}

async function openAccountDialog(page: Page, lang: Lang): Promise<void> {
  await page.getByRole('button', { name: catalogues[lang].account, exact: true }).first().click();
  await page.getByRole('dialog').waitFor();
}

describe.each(languages)('in %s, at both sizes', (lang) => {
  const t = catalogues[lang];

  it('Disconnect that the shell could not carry out keeps the focus in the dialog', async () => {
    await eachSize(lang, false, async (page) => {
      await openAccountDialog(page, lang);
      await failsKeepingFocus(page, t.driveDisconnect, driveCardTexts[lang].disconnectFailed);
    });
  });

  it('Sign out that the shell could not carry out keeps the focus in the dialog', async () => {
    await eachSize(lang, true, async (page) => {
      await openAccountDialog(page, lang);
      await page.getByRole('dialog').getByText('Ann', { exact: true }).waitFor();
      await failsKeepingFocus(page, t.signOut, syncNoticeTexts[lang].signOutTokenKept);
    });
  });

  it('an export the shell did not save, then one it saved, leave the focus on the button pressed', async () => {
    const context = await desktopContext(false);
    const page = await context.newPage();
    const errors = collectPageErrors(page);
    await page.goto(session.server.origin + '/');
    await page.waitForSelector('.workspace-library');
    const library = guestLibrary(
      [
        {
          id: 'bk',
          title: 'Tide',
          author: '',
          genre: 'roman',
          created: 1,
          items: [seededChapter('c1', '# One\n\nThe first sentence.')],
          activeId: 'c1',
        },
      ],
      'bk',
    );
    await putStored(page, 'quillborne:platform:v1:guest', {
      ...library,
      settings: { ...library.settings, lang },
    });
    await page.goto(session.server.origin + '/');
    await page.waitForSelector(`html[lang="${lang}"] .cm-content`);
    await page.getByRole('button', { name: t.panelToggle, exact: true }).click();
    const markdown = page.locator('.panel button[data-format="md"]');
    const texts = publishTexts[lang];
    for (const size of sizes) {
      await page.setViewportSize(size);
      for (const saved of [false, true]) {
        const offered = page.waitForEvent('download');
        await markdown.click();
        const url = (await offered).url();
        // The shell's word on how the download ended.
        await page.evaluate(
          ({ url, saved }) =>
            window.dispatchEvent(new CustomEvent('quillborne-download', { detail: { url, saved } })),
          { url, saved },
        );
        if (saved) await expect.poll(() => page.getByRole('alert').count()).toBe(0);
        else await page.getByRole('alert').filter({ hasText: texts.notSaved }).waitFor();
        await expect.poll(() => markdown.getAttribute('aria-disabled')).toBeNull();
        expect(await focusIs(page)).toEqual({ inDialog: false, text: texts.markdown });
        if (!saved) {
          expect(await failureLook(page, texts.notSaved, '.panel .muted')).toEqual({
            className: 'failure',
            sameAsNotes: false,
          });
        }
      }
    }
    // The next key goes on from where the writer acted, not from the top of the page.
    await page.keyboard.press('Shift+Tab');
    expect((await focusIs(page)).text).toBe(texts.pdf);
    expect(errors).toEqual([]);
    await context.close();
  });
});
