// The frame's controls from the writer's side: the toggles beside the editor
// leave the keyboard where it was, and buttons whose dialog does not exist yet
// say so instead of doing nothing.
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { accountDialogTexts } from '../account/accountDialogTexts';
import { ar } from '../i18n/catalogue/ar';
import { en } from '../i18n/catalogue/en';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';

const session = startDistSession();
let context: BrowserContext;
let page: Page;
let errors: string[];

beforeEach(async () => {
  context = await newIsolatedContext(session.browser);
  page = await context.newPage();
  errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
});

afterEach(async () => {
  expect(errors).toEqual([]);
  await context.close();
});

async function newBook() {
  await newBookFromTemplate(page, 'Blank book');
}

const editorText = () => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);

describe('toggles beside the editor', () => {
  // The toolbar toggle is pressed twice: a Space after showing the toolbar once hid it again.
  test.each([
    ['the formatting toggle', 'Formatting', 2],
    ['the focus toggle', 'Focus mode', 1],
    ['the typewriter toggle', 'Typewriter mode', 1],
  ])('a press on %s leaves the keyboard in the editor', async (_, name, presses) => {
    await newBook();
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    if (name !== 'Formatting') await page.getByRole('button', { name: 'Formatting' }).click();
    for (let i = 0; i < presses; i++) {
      await page.getByRole('button', { name, exact: true }).click();
      await page.keyboard.type(` X${i}`);
    }
    await expect.poll(editorText).toMatch(presses === 2 ? / X0 X1$/ : / X0$/);
  });
});

describe('account buttons', () => {
  test('open the account dialog on both pages, with the sync status in the tooltip', async () => {
    const dialog = () =>
      page.evaluate(() => document.querySelector('[role="dialog"][aria-label="Account"]') !== null);
    const button = page.getByRole('button', { name: 'Account' });
    expect(await button.getAttribute('title')).toBe('Account · Sync off');
    await button.click();
    await expect.poll(dialog).toBe(true);
    await page.getByRole('button', { name: 'Close' }).click();
    await expect.poll(dialog).toBe(false);
    await newBook();
    await page.getByRole('button', { name: 'Account' }).click();
    await expect.poll(dialog).toBe(true);
  });
});

/** The focused element's accessible name, a field's placeholder or text, or "body" when the focus fell to the page. */
const focused = () =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'body';
    return (
      active.getAttribute('aria-label') ??
      active.getAttribute('placeholder') ??
      active.textContent?.trim() ??
      ''
    );
  });

/** Makes a blank book and goes back to the shelf. */
async function bookOnShelf() {
  await newBook();
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.workspace-library');
}

/** Presses a button from the keyboard, as a writer without a mouse would. */
async function press(name: string, nth = 0) {
  await page.getByRole('button', { name, exact: true }).nth(nth).focus();
  await page.keyboard.press('Enter');
}

describe('dialogs and the keyboard', () => {
  test('the book-details dialog is modal: Tab stays inside, Escape closes it, the focus returns', async () => {
    await bookOnShelf();
    await press('Book details');
    const dialog = page.getByRole('dialog');
    expect(await dialog.getAttribute('aria-modal')).toBe('true');
    const insideDialog = () => page.evaluate(() => document.activeElement?.closest('[role=dialog]') !== null);
    for (const key of [...Array(12).fill('Tab'), ...Array(4).fill('Shift+Tab')]) {
      await page.keyboard.press(key);
      expect(await insideDialog()).toBe(true);
    }
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await focused()).toBe('Book details');
  });

  test.each([
    ['the library page', false],
    ['the writing view', true],
  ])(
    'the account dialog on %s is modal: focus in, Tab goes round, Escape closes, the focus returns',
    async (_, inBook) => {
      if (inBook) await newBook();
      await press('Account');
      const dialog = page.getByRole('dialog', { name: 'Account' });
      await dialog.waitFor();
      expect(await dialog.getAttribute('aria-modal')).toBe('true');
      const insideDialog = () =>
        page.evaluate(() => document.activeElement?.closest('[role=dialog]') !== null);
      await expect.poll(insideDialog).toBe(true);
      // A full round of Tab comes back to where it started, never leaving the dialog on the way.
      const controls = await dialog.evaluate(
        (root) =>
          [
            ...root.querySelectorAll<HTMLElement>('button, a[href], input, select, textarea, [tabindex]'),
          ].filter(
            (element) =>
              !(element as HTMLButtonElement).disabled && element.tabIndex >= 0 && element.offsetParent,
          ).length,
      );
      expect(controls).toBeGreaterThan(1);
      const start = await focused();
      for (let i = 0; i < controls; i++) {
        await page.keyboard.press('Tab');
        expect(await insideDialog()).toBe(true);
      }
      expect(await focused()).toBe(start);
      await page.keyboard.press('Shift+Tab');
      expect(await insideDialog()).toBe(true);
      await page.keyboard.press('Escape');
      await expect.poll(() => dialog.count()).toBe(0);
      await expect.poll(focused).toBe('Account');
    },
  );

  // Enter on a button that changes the account dialog's view takes that button away; the focus goes
  // to the new view's field, and back home to the button that led away, never to the page body.
  test.each([
    ['en', en, accountDialogTexts.en.back],
    ['ar', ar, accountDialogTexts.ar.back],
  ])('the account dialog in %s keeps the focus in each view that Enter opens', async (lang, texts, back) => {
    await page.goto(session.server.origin + '/?lang=' + lang);
    await page.waitForSelector(`html[lang="${lang}"] .workspace-library`);
    await press(texts.account);
    await page.getByRole('dialog', { name: texts.account }).waitFor();
    await press(texts.createAccount);
    await expect.poll(focused).toBe(texts.yourName);
    await press(back);
    await expect.poll(focused).toBe(texts.createAccount);
    await press(texts.recoverWith);
    await expect.poll(focused).toBe('XXXXX-XXXXX-XXXXX-XXXXX');
    await press(back);
    await expect.poll(focused).toBe(texts.recoverWith);
  });

  test('the empty-trash question takes the focus, cancels on Escape and gives the focus back', async () => {
    await bookOnShelf();
    await press('Delete');
    await press('Empty trash');
    expect(await focused()).toBe('Cancel');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('.ask').count()).toBe(0);
    await expect.poll(focused).toBe('Empty trash');
  });

  test.each([
    ['deleting a book', ['Delete'], /^Continue writing: /],
    ['deleting a book for ever', ['Delete', 'Delete', 'Delete forever'], /^Delete forever$/],
    ['emptying the trash', ['Delete', 'Delete', 'Empty trash', 'Yes, delete'], /New book/],
    ['closing the book-details dialog with its button', ['Book details', 'Close'], /^Book details$/],
  ])('after %s the focus lands on a control, not on the page body', async (_, presses, landing) => {
    await bookOnShelf();
    await bookOnShelf();
    for (const name of presses) await press(name);
    await expect.poll(focused).toMatch(landing);
  });
});

describe('typing mode', () => {
  test.each([
    ['the title bar', '.titlebar', '.titlebar .icon'],
    ['the chapter arrows', '.chapter-nav', '.chapter-nav button:not([disabled])'],
  ])('a control of %s that gets the keyboard focus becomes visible', async (_, bar, control) => {
    await newBookFromTemplate(page, 'Literary essay');
    await page.click('.cm-content');
    await page.keyboard.type('a');
    await page.waitForSelector('html.typing');
    const opacity = () => page.$eval(bar, (node) => getComputedStyle(node).opacity);
    await expect.poll(opacity).toBe('0');
    await page.$eval(control, (node) => (node as HTMLElement).focus());
    await expect.poll(opacity).toBe('1');
  });
});

describe('languages of the texts shown', () => {
  test('Turkish template names keep Turkish capitals on a Kurdish page', async () => {
    await page.selectOption('select.langpick', 'ku');
    await page.locator('.workspace-header .btn.primary').click();
    const heading = page.locator('.template-dialog h3', { hasText: /^Di/ });
    expect(await heading.evaluate((node) => (node as HTMLElement).innerText)).toBe('DİĞER');
  });

  test('English template names on an Arabic page run left to right inside the right-to-left page', async () => {
    await page.selectOption('select.langpick', 'ar');
    await page.locator('.workspace-header .btn.primary').click();
    const name = page.locator('.template-dialog .tpl strong', { hasText: 'Blank book' });
    expect(await name.evaluate((node) => getComputedStyle(node).direction)).toBe('ltr');
  });

  test('an English version on an Arabic page previews left to right, its full stop at the end', async () => {
    await newBook();
    await page.click('.cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('\n\nThe sea "rises" today.');
    await page.getByText(/ · Saved$/).waitFor();
    await page.goto(session.server.origin + '/?lang=ar');
    await page.waitForSelector('.cm-content');
    await page.getByRole('button', { name: 'اللوحة الجانبية', exact: true }).click();
    await page.getByRole('button', { name: 'سجل النسخ', exact: true }).click();
    await page.getByRole('button', { name: 'حفظ نسخة', exact: true }).click();
    const preview = page.locator('.versions p').first();
    await preview.waitFor();
    expect(await preview.evaluate((node) => getComputedStyle(node).direction)).toBe('ltr');
  });

  test("a Turkish book's author comes out in Turkish capitals on its cover", async () => {
    await bookOnShelf();
    await press('Book details');
    await page.getByLabel('Author').fill('emine işık');
    await page.getByLabel('Writing language').selectOption('tr');
    await page.getByRole('button', { name: 'Save' }).click();
    const author = page.locator('.cover > small');
    await expect.poll(() => author.evaluate((node) => (node as HTMLElement).innerText)).toBe('EMİNE İŞIK');
  });
});

describe('narrow windows', () => {
  test('at 800 px the title bar still has a visible way back to the library', async () => {
    await page.setViewportSize({ width: 800, height: 700 });
    await newBook();
    const back = page.locator('.titlebar .title');
    expect(await back.isVisible()).toBe(true);
    const box = await back.boundingBox();
    expect(box!.width).toBeGreaterThanOrEqual(20);
    await back.click();
    await page.waitForSelector('.workspace-library');
  });

  test('at 420 px the formatting toolbar shows that it scrolls, at whichever end holds more', async () => {
    await page.setViewportSize({ width: 420, height: 700 });
    await newBook();
    await page.getByRole('button', { name: 'Formatting' }).click();
    const toolbar = page.locator('.toolbar');
    const mask = () => toolbar.evaluate((node) => getComputedStyle(node).maskImage);
    await expect.poll(mask).toMatch(/linear-gradient/);
    const atStart = await mask();
    await toolbar.evaluate((node) => node.scrollBy({ left: 10_000 }));
    await expect.poll(mask).not.toBe(atStart);
    expect(await mask()).toMatch(/linear-gradient/);
  });
});

describe('tooltips', () => {
  test.each([
    [
      'the title button, gone with the writing view',
      'Library (⌘⇧L)',
      async () => {
        await newBook();
        return page.locator('.titlebar .title');
      },
      () => page.keyboard.press('Control+Shift+L'),
    ],
    [
      'the book-details button, under the dialog it opened',
      'Book details',
      async () => {
        await bookOnShelf();
        return page.getByRole('button', { name: 'Book details' });
      },
      () => page.getByRole('button', { name: 'Book details' }).click(),
    ],
  ])('the tip of %s goes with it', async (_, text, control, act) => {
    const target = await control();
    await target.hover();
    const tip = () => page.evaluate(() => document.querySelector('[role=tooltip]')?.textContent ?? null);
    await expect.poll(tip).toBe(text);
    await act();
    await expect.poll(tip).toBeNull();
  });
});
