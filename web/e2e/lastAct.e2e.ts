// The writer's last act before a reload or a closed tab is there when the page comes back, whatever
// kind of act it was: a book opened, a chapter put in the trash, moved or brought back. Each act is
// left 0, 100 or 300 ms before the page goes, well within the save window, and no database write
// after the act is let through.
import { describe, expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { putStored } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

/** Two books: Harbour (Alpha, Beta, Gamma; Delta in the trash) and Lantern. */
function library(activeBookId: string | null) {
  const harbour = {
    id: 'bk',
    title: 'Harbour',
    author: '',
    genre: 'roman',
    created: 1,
    activeId: 'a',
    items: [
      seededChapter('a', '# Alpha\n\nfirst words'),
      seededChapter('b', '# Beta\n\nsecond words'),
      seededChapter('c', '# Gamma\n\nthird words'),
      seededChapter('d', '# Delta\n\nfourth words', { trashed: 1 }),
    ],
  };
  const lantern = {
    id: 'lt',
    title: 'Lantern',
    author: '',
    genre: 'roman',
    created: 2,
    activeId: 'x',
    items: [seededChapter('x', '# Wick\n\nLANTERN TEXT')],
  };
  return guestLibrary([harbour, lantern], activeBookId);
}

async function openPage(context: BrowserContext): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  // Leaving with a write pending asks first; the writer here always leaves.
  page.on('dialog', (dialog) => void dialog.accept());
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library, .cm-content');
  return { page, errors };
}

/** A fresh context whose guest library is the one above, open on `activeBookId`, sidebar pinned. */
async function seeded(activeBookId: string | null): Promise<{ context: BrowserContext; page: Page }> {
  const context = await newIsolatedContext(session.browser);
  // An engine need not carry a database write started as the page goes through to its end, and on
  // a busy machine the save timer may or may not fire between the act and the page going: here no
  // write of the page reaches the database from the act on, so that what the page keeps
  // synchronously as it goes is all the next page can find.
  await context.addInitScript(() => {
    const held = globalThis as { qbHoldWrites?: boolean };
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (
      this: IDBDatabase,
      ...args: Parameters<typeof transaction>
    ) {
      if (held.qbHoldWrites && args[1] === 'readwrite') throw new DOMException('held back', 'AbortError');
      return transaction.apply(this, args);
    };
    addEventListener('pagehide', () => (held.qbHoldWrites = true));
  });
  const { page } = await openPage(context);
  await putStored(page, 'quillborne:platform:v1:guest', library(activeBookId));
  await page.evaluate(() => localStorage.setItem('qb-sidebar', '1'));
  await page.reload();
  await page.waitForSelector(activeBookId === null ? '.workspace-library' : '.sidebar .row');
  // The first load moved the library into its parts and wrote them: the act below is the one
  // change the next load must find.
  await expect.poll(() => page.textContent('.workspace-library, .status')).not.toMatch(/Saving/);
  return { context, page };
}

/** Ids of the contents' rows, in order. */
const rows = (page: Page) =>
  page.$$eval('.tree > .row[data-id]', (found) => found.map((row) => row.getAttribute('data-id')));
const row = (page: Page, id: string) => page.locator(`.tree > .row[data-id="${id}"]`);
const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);

interface Act {
  /** The book open before the act. */
  from: string | null;
  act(page: Page): Promise<void>;
  /** What the page shows once the act has taken effect, before and after leaving. */
  shown(page: Page): Promise<unknown>;
  expected: unknown;
}

const acts: Record<string, Act> = {
  'opening a book': {
    from: null,
    act: async (page) => {
      await page.getByRole('button', { name: 'Continue writing: Lantern' }).click();
      await page.waitForSelector('.cm-content');
    },
    shown: async (page) => ((await page.locator('.cm-content').count()) ? editorText(page) : 'the library'),
    expected: expect.stringContaining('LANTERN TEXT'),
  },
  'opening a book and typing in it': {
    from: null,
    act: async (page) => {
      await page.getByRole('button', { name: 'Continue writing: Lantern' }).click();
      await page.click('.cm-content');
      await page.keyboard.press('Control+End');
      await page.keyboard.type(' lit');
    },
    shown: async (page) => ((await page.locator('.cm-content').count()) ? editorText(page) : 'the library'),
    expected: expect.stringContaining('LANTERN TEXT lit'),
  },
  'trashing a chapter': {
    from: 'bk',
    act: async (page) => {
      await row(page, 'b').hover();
      await row(page, 'b').getByRole('button', { name: 'Delete' }).click();
    },
    shown: (page) => rows(page),
    expected: ['a', 'c'],
  },
  'moving a chapter': {
    from: 'bk',
    act: (page) => row(page, 'c').dragTo(row(page, 'a')),
    shown: (page) => rows(page),
    expected: ['c', 'a', 'b'],
  },
  'restoring a chapter': {
    from: 'bk',
    act: async (page) => {
      await page.getByRole('button', { name: 'Trash (1)' }).click();
      await page.locator('.trow', { hasText: 'Delta' }).getByRole('button', { name: 'Restore' }).click();
    },
    shown: (page) => rows(page),
    expected: ['a', 'b', 'c', 'd'],
  },
};

const leaving = {
  /** Reloads and gives the same page back. */
  'a reload': async (page: Page) => {
    await page.reload();
    return page;
  },
  /** Closes the tab and opens the app in a new one of the same context. */
  'a closed tab': async (page: Page) => {
    await page.close({ runBeforeUnload: true });
    return (await openPage(page.context())).page;
  },
};

const cases = Object.keys(acts).flatMap((act) =>
  Object.keys(leaving).flatMap((how) => [0, 100, 300].map((ms) => [act, how, ms] as const)),
);

describe('the last act before the page goes is there after it', () => {
  test.each(cases)('%s, then %s %i ms later', async (name, how, ms) => {
    const { act, from, shown, expected } = acts[name];
    const { context, page } = await seeded(from);
    const errors = collectPageErrors(page);
    await page.evaluate(() => ((globalThis as { qbHoldWrites?: boolean }).qbHoldWrites = true));
    await act(page);
    await expect.poll(() => shown(page)).toEqual(expected);
    // A fixed pause here is the case itself: the time between the act and the page going.
    if (ms > 0) await page.waitForTimeout(ms);
    const back = await leaving[how as keyof typeof leaving](page);
    await back.waitForSelector('.workspace-library, .cm-content');
    await expect.poll(() => shown(back)).toEqual(expected);
    expect(errors).toEqual([]);
    await context.close();
  });
});
