// One device of a two-device sync run: a browser context of its own (its own storage) on a sync
// fixture page. Both fixture pages put the library store on `window.qb`, so what a test does with
// the store is shared here and each file adds only its own sync's calls.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import type { Book } from '../store';
import type { SyncFixture } from './fixtures/sync/main';
import { collectPageErrors, newIsolatedContext } from './harness';

type StoreWindow = { qb: Pick<SyncFixture, 'store' | 'switchOwner'> };

export class StoreDevice {
  constructor(
    readonly page: Page,
    readonly errors: string[],
  ) {}

  /** A new book with one chapter per text; returns the book id and the chapter ids. */
  addBook(texts: string[]): Promise<{ bookId: string; chapterIds: string[] }> {
    return this.page.evaluate((bodies) => {
      const store = (window as unknown as StoreWindow).qb.store;
      const bookId = store.getState().addBook();
      const chapterIds: string[] = [];
      bodies.forEach((body, at) => {
        if (at > 0) store.getState().addItem('chapter');
        const book = store.getState().books.find((b) => b.id === bookId)!;
        store.getState().setBody(book.activeId, body);
        chapterIds.push(book.activeId);
      });
      return { bookId, chapterIds };
    }, texts);
  }

  book(bookId: string): Promise<Book | undefined> {
    return this.page.evaluate(
      (id) => (window as unknown as StoreWindow).qb.store.getState().books.find((b) => b.id === id),
      bookId,
    );
  }
}

/**
 * Opens the fixture page at `origin` in a new context, added to `contexts` at once so the test's
 * clean-up closes it even if the page fails to load; with an account id, signed in to it by the
 * service's cookie and made the library's owner. `beforeLoad` runs on the page before its scripts
 * do (to install a fake clock, for instance).
 */
export async function openDevicePage(
  browser: Browser,
  contexts: BrowserContext[],
  origin: string,
  account?: { id: string; cookie: Parameters<BrowserContext['addCookies']>[0][number] },
  beforeLoad?: (page: Page) => Promise<void>,
): Promise<{ page: Page; errors: string[] }> {
  const context = await newIsolatedContext(browser);
  contexts.push(context);
  if (account) await context.addCookies([account.cookie]);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await beforeLoad?.(page);
  await page.goto(origin + '/');
  await page.waitForSelector('body[data-ready]', { state: 'attached' });
  if (account) {
    await page.evaluate(
      (id) => (window as unknown as StoreWindow).qb.switchOwner({ id, name: id }),
      account.id,
    );
  }
  return { page, errors };
}
