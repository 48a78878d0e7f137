// Two tabs of one library, both shown and both written in: each keeps its own book, chapter and
// caret, every key lands where it was typed, and a click is never undone by catching up.
import { spawn, type ChildProcess } from 'node:child_process';
import { cpus } from 'node:os';
import { expect, test } from 'vitest';
import type { BrowserContext, Page } from 'playwright-core';
import { collectPageErrors, newIsolatedContext, startDistSession } from './harness';
import { putStored, storedValue } from './keyval';
import { guestLibrary, seededChapter } from './seededLibrary';

const session = startDistSession();

const ROOT = 'quillborne:library:v2/guest';

function library(openBook: string | null, activeId: string) {
  const items = [seededChapter('o', '# Opening\n\nA:\n'), seededChapter('r', '# Rising\n\nA:\n\nB:\n')];
  return guestLibrary(
    [{ id: 'bk', title: 'Harbour', author: '', genre: 'roman', created: 1, items, activeId }],
    openBook,
  );
}

/** A context whose library is the seeded one, with the contents sidebar pinned. */
async function seeded(openBook: string | null, activeId: string): Promise<BrowserContext> {
  const context = await newIsolatedContext(session.browser);
  const page = await context.newPage();
  await page.goto(session.server.origin + '/');
  await page.waitForSelector('.workspace-library');
  await putStored(page, 'quillborne:platform:v1:guest', library(openBook, activeId));
  await page.evaluate(() => localStorage.setItem('qb-sidebar', '1'));
  await page.close();
  return context;
}

async function openTab(context: BrowserContext, shows: string): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  page.on('dialog', (dialog) => void dialog.accept());
  await page.goto(session.server.origin + '/');
  await page.waitForSelector(shows);
  return { page, errors };
}

const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);
const saved = (page: Page) =>
  expect.poll(() => page.textContent('.status'), { timeout: 20_000 }).toMatch(/Saved$/);
const storedText = (page: Page, item: string) => storedValue<string>(page, ROOT + '/text/bk/' + item);
const copies = async (page: Page) =>
  (
    (await storedValue<{ items: { title: string; id: string }[] }>(page, ROOT + '/book/bk'))?.items ?? []
  ).filter((item) => item.title === '__conflict__');

/** The editor's drawn lines (the live preview hides marks away from the caret). */
const lines = (page: Page) => page.$$eval('.cm-line', (nodes) => nodes.map((node) => node.textContent));
/** The chapter's heading as drawn, with or without its mark (it shows while the caret is on it). */
const heading = async (page: Page) => (await lines(page))[0]?.replace(/^# /, '');

/** The open editor's text as the editor holds it (the live preview hides marks in the drawn lines). */
const editorDoc = (page: Page) =>
  page.$eval('.cm-content', (node) => {
    const tile = (node as unknown as { cmTile?: { root?: { view?: { state: { doc: object } } } } }).cmTile;
    return String(tile?.root?.view?.state.doc);
  });

/** Whether `word` stands in `text` as a word of its own, not as a piece of a longer one. */
const holdsWord = (text: string, word: string) => new RegExp('(^|\\s)' + word + '(\\s|$)').test(text);

/**
 * Puts the caret at the end of the editor's line `line` (1 is the first). A long line wraps, and
 * End goes to the end of the row it is on: pressed once per row, it reaches the line's end.
 */
async function caretAtEndOfLine(page: Page, line: number): Promise<void> {
  const target = page.locator('.cm-line').nth(line - 1);
  await target.click();
  const rows = await target.evaluate((node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    return new Set(Array.from(range.getClientRects(), (rect) => Math.round(rect.top))).size;
  });
  for (let row = 0; row < Math.max(rows, 1); row += 1) await page.keyboard.press('End');
}

/** Each tab types its next word in turn, with no waiting between turns. */
async function typeInTurn(...tabs: [Page, string[]][]): Promise<void> {
  for (let turn = 0; turn < tabs[0][1].length; turn += 1) {
    for (const [page, own] of tabs) await page.keyboard.type(' ' + own[turn]);
  }
}

const words = (prefix: string, count: number) =>
  Array.from({ length: count }, (_, n) => `${prefix}${n + 1}q`);

test('two tabs in two chapters of one book each stay in theirs, and a reload opens where the last one was', async () => {
  const context = await seeded('bk', 'o');
  const { page: a, errors } = await openTab(context, '.cm-content');
  const { page: b } = await openTab(context, '.cm-content');
  await b.locator('.tree > .row[data-id="r"]').click();
  await expect.poll(() => heading(b)).toBe('Rising');
  await caretAtEndOfLine(a, 3);
  await caretAtEndOfLine(b, 5);

  const alpha = words('alpha', 12);
  const beta = words('beta', 12);
  await typeInTurn([a, alpha], [b, beta]);
  await saved(a);
  await saved(b);
  expect((await lines(a)).slice(0, 3)).toEqual(['Opening', '', 'A: ' + alpha.join(' ')]);
  expect((await lines(b)).slice(0, 5)).toEqual(['Rising', '', 'A:', '', 'B: ' + beta.join(' ')]);
  await expect.poll(() => storedText(a, 'o')).toBe('# Opening\n\nA: ' + alpha.join(' ') + '\n');
  await expect.poll(() => storedText(a, 'r')).toBe('# Rising\n\nA:\n\nB: ' + beta.join(' ') + '\n');
  expect(await copies(a)).toEqual([]);

  // The stored place is the last writer's. Two debounced saves a key apart land in either order
  // on a busy machine, so the last write is made certain: the first tab closes, then the second
  // types once more and that write is stored before it closes.
  await a.close();
  await b.keyboard.type('!');
  await expect.poll(() => storedText(b, 'r')).toBe('# Rising\n\nA:\n\nB: ' + beta.join(' ') + '!\n');
  await b.close();
  const { page: reloaded } = await openTab(context, '.cm-content');
  expect(await heading(reloaded)).toBe('Rising');
  expect(errors).toEqual([]);
  await context.close();
});

test('two tabs typing in turn in one chapter lose no key and keep their carets', async () => {
  const context = await seeded('bk', 'r');
  const { page: a, errors } = await openTab(context, '.cm-content');
  const { page: b } = await openTab(context, '.cm-content');
  await caretAtEndOfLine(a, 3);
  await caretAtEndOfLine(b, 5);

  // The other tab's writes arrive while keys are being typed.
  const alpha = words('a', 20);
  const beta = words('b', 20);
  await typeInTurn([a, alpha], [b, beta]);
  await saved(a);
  await saved(b);
  const expected = '# Rising\n\nA: ' + alpha.join(' ') + '\n\nB: ' + beta.join(' ') + '\n';
  await expect.poll(() => storedText(a, 'r')).toBe(expected);
  for (const page of [a, b]) {
    await expect
      .poll(() => lines(page))
      .toEqual(['Rising', '', 'A: ' + alpha.join(' '), '', 'B: ' + beta.join(' '), '']);
  }
  expect(await copies(a)).toEqual([]);

  // Both replace the same word within one save window: one copy keeps the text whose word lost,
  // and the tab that made it says so.
  await caretAtEndOfLine(b, 3);
  // Both select the line's last word first, so that the two replacements follow each other closely.
  for (const page of [a, b]) await page.keyboard.press('Control+Shift+ArrowLeft');
  await a.keyboard.insertText('sameA');
  await b.keyboard.insertText('sameB');
  await saved(a);
  await saved(b);
  await expect.poll(async () => (await copies(a)).length).toBe(1);
  const [copy] = await copies(a);
  const texts = [await storedText(a, 'r'), await storedText(a, copy.id)].join('\n');
  expect(texts).toContain('sameA');
  expect(texts).toContain('sameB');
  expect(await storedText(a, 'r')).toMatch(/^# Rising\n/);
  const notices = async () =>
    (await Promise.all([a, b].map((page) => page.locator('.storage-notice').allTextContents()))).flat();
  await expect.poll(notices).toHaveLength(1);
  // The notice's words arrive with its own chunk, a moment after the notice itself.
  await expect.poll(async () => (await notices())[0]).toMatch(/same words of “Rising”.*conflict copy/);
  // Typing on after the conflict makes no second copy.
  await a.keyboard.type(' after');
  await saved(a);
  await saved(b);
  expect(await copies(a)).toHaveLength(1);
  expect(errors).toEqual([]);
  await context.close();
});

test('the first click on a book in a tab that has just caught up opens it for good', async () => {
  const context = await seeded(null, 'o');
  const { page: a, errors } = await openTab(context, '.workspace-library');
  const { page: b } = await openTab(context, '.workspace-library');
  const before = await b.textContent('.book .meta');
  await a.locator('.book-continue').click();
  await a.waitForSelector('.cm-content');
  await caretAtEndOfLine(a, 3);
  await a.keyboard.type(' caught');
  await saved(a);
  // The shelf of the other tab shows the new words: it has caught up, and stays on the shelf.
  await expect.poll(() => b.textContent('.book .meta')).not.toBe(before);
  expect(await b.locator('.workspace-library').count()).toBe(1);

  await b.locator('.book-continue').click();
  await b.waitForSelector('.cm-content');
  await a.keyboard.type(' more');
  await expect.poll(() => editorText(b)).toContain('caught more');
  await saved(b);
  expect(await b.locator('.cm-content').count()).toBe(1);
  await expect
    .poll(async () => (await storedValue<{ activeBookId: string }>(b, ROOT))?.activeBookId)
    .toBe('bk');
  expect(errors).toEqual([]);
  await context.close();
});

test('another tab’s upgrade of the database is not blocked by an open tab, which goes on saving', async () => {
  const context = await seeded('bk', 'o');
  const { page: a, errors } = await openTab(context, '.cm-content');
  const { page: b } = await openTab(context, '.cm-content');
  await caretAtEndOfLine(a, 3);
  await a.keyboard.type(' before');
  await saved(a);

  const upgrade = await b.evaluate(
    () =>
      new Promise<string>((resolve) => {
        const probe = indexedDB.open('keyval-store');
        probe.onsuccess = () => {
          const version = probe.result.version;
          probe.result.close();
          const request = indexedDB.open('keyval-store', version + 1);
          request.onblocked = () => resolve('blocked');
          request.onsuccess = () => {
            request.result.close();
            resolve('upgraded');
          };
          request.onerror = () => resolve('failed');
        };
      }),
  );
  expect(upgrade).toBe('upgraded');
  await a.keyboard.type(' after');
  await saved(a);
  expect(await a.textContent('.status')).not.toMatch(/Save failed/);
  await expect.poll(() => storedText(a, 'o')).toBe('# Opening\n\nA: before after\n');
  expect(errors).toEqual([]);
  await context.close();
});

test.each([0, 150, 400])(
  'two tabs typing in turn at the same place, %i ms apart, keep every word',
  async (pause) => {
    const context = await seeded('bk', 'r');
    const { page: a, errors } = await openTab(context, '.cm-content');
    const { page: b, errors: errorsOfB } = await openTab(context, '.cm-content');
    for (const page of [a, b]) {
      await page.locator('.cm-line').first().click();
      await page.keyboard.press('Control+End');
    }
    const rounds = 10;
    const typed: string[] = [];
    for (let round = 0; round < rounds; round += 1) {
      for (const [page, prefix] of [
        [a, 'a'],
        [b, 'b'],
      ] as const) {
        const word = `${prefix}${round}q`;
        await page.keyboard.type(' ' + word);
        typed.push(word);
        // The pause between the writer's turns is the case under test, not a wait for a condition.
        if (pause > 0) await page.waitForTimeout(pause);
      }
    }
    await saved(a);
    await saved(b);
    // Both tabs come to show the stored chapter.
    for (const page of [a, b]) {
      await expect.poll(async () => (await editorDoc(page)) === (await storedText(a, 'r'))).toBe(true);
    }
    const chapter = (await storedText(a, 'r')) ?? '';
    const kept = await copies(a);
    const copyTexts = await Promise.all(kept.map(async (copy) => (await storedText(a, copy.id)) ?? ''));
    const lost = typed.filter((word) => ![chapter, ...copyTexts].some((text) => holdsWord(text, word)));
    expect({ lost, copies: kept.length, chapter }).toMatchObject({ lost: [] });
    expect(kept.length).toBeLessThanOrEqual(1);
    expect(chapter).toMatch(/^# Rising\n/);
    // The notice of a conflict copy shows only where a copy was made, in the tab that made it.
    const notices = await Promise.all([a, b].map((page) => page.locator('.storage-notice').count()));
    expect(notices[0] + notices[1]).toBe(kept.length);
    expect([...errors, ...errorsOfB]).toEqual([]);
    await context.close();
  },
);

/** The seeded book's items as stored, with whether each is in the trash. */
const storedItems = async (page: Page) =>
  (await storedValue<{ items: { id: string; trashed?: number }[] }>(page, ROOT + '/book/bk'))?.items ?? [];
const trashedIds = async (page: Page) =>
  (await storedItems(page)).filter((item) => typeof item.trashed === 'number').map((item) => item.id);
const trashNotice = (page: Page) =>
  page.locator('.card', { hasText: '“Rising” was moved to the trash in another window' });

test.each([
  ['while this tab types in it', true, 'Restore'],
  ['while this tab is idle, and it types on', false, 'Restore'],
  ['while this tab types in it, and the writer closes the notice', true, 'Close'],
] as const)(
  'a chapter the other tab moves to the trash %s stays there with every key typed in it, each word whole',
  async (_when, typingThrough, answer) => {
    const context = await seeded('bk', 'r');
    const { page: a, errors } = await openTab(context, '.cm-content');
    const { page: b, errors: errorsOfB } = await openTab(context, '.cm-content');
    await caretAtEndOfLine(b, 5);
    const typed = words('b', 3);
    await b.keyboard.type(' ' + typed.join(' '));
    await saved(b);
    await expect.poll(() => storedText(a, 'r')).toBe('# Rising\n\nA:\n\nB: ' + typed.join(' ') + '\n');
    const deleteRising = async () => {
      await a.locator('.tree > .row[data-id="r"]').hover();
      await a.locator('.tree > .row[data-id="r"]').getByRole('button', { name: 'Delete' }).click();
    };

    // The tab types on, key by key as a writer does, until three words after its notice showed:
    // through the delete, so that the delete lands between two keys of a word, or only once the
    // notice is there.
    const typeOn = async () => {
      let afterNotice = 0;
      for (let n = typed.length + 1; afterNotice < 3 && n < 150; n += 1) {
        typed.push(`b${n}q`);
        await b.keyboard.type(' ' + typed[typed.length - 1], { delay: 12 });
        if ((await trashNotice(b).count()) > 0) afterNotice += 1;
      }
    };
    if (typingThrough) {
      const typing = typeOn();
      await expect.poll(() => typed.length).toBeGreaterThan(5);
      await deleteRising();
      await typing;
    } else {
      await deleteRising();
      await expect.poll(() => trashNotice(b).count()).toBe(1);
      await typeOn();
    }
    expect(await trashNotice(b).count()).toBe(1);
    await saved(a);
    await saved(b);

    // The delete stands: in the stored library and in both tabs' contents. The tab that deleted it
    // shows the other chapter; the one that was typing in it still shows it, with every key typed.
    await expect.poll(() => trashedIds(a)).toEqual(['r']);
    for (const page of [a, b]) {
      await expect.poll(() => page.locator('.tree > .row[data-id="r"]').count()).toBe(0);
      await expect.poll(() => page.locator('.sb-trash-head').textContent()).toContain('(1)');
    }
    await expect.poll(() => heading(a)).toBe('Opening');
    expect(await heading(b)).toBe('Rising');
    // No key went into the other chapter, before its heading or anywhere else.
    await expect.poll(() => storedText(a, 'o')).toBe('# Opening\n\nA:\n');
    expect(await editorDoc(a)).toBe('# Opening\n\nA:\n');
    // Every word typed is in the trashed chapter, whole and in the order typed: none cut in two by
    // the delete, none dropped after it.
    const all = '# Rising\n\nA:\n\nB: ' + typed.join(' ') + '\n';
    await expect.poll(() => storedText(a, 'r')).toBe(all);
    expect(await editorDoc(b)).toBe(all);
    expect(await copies(a)).toEqual([]);
    // No notice in the tab that deleted the chapter.
    expect(await trashNotice(a).count()).toBe(0);

    await trashNotice(b).getByRole('button', { name: answer }).click();
    expect(await trashNotice(b).count()).toBe(0);
    if (answer === 'Restore') {
      // Both tabs have it back, and the tab that was in it goes on in it where the caret was.
      await b.keyboard.type(' again');
      await saved(b);
      await expect.poll(() => storedText(a, 'r')).toBe(all.replace(/\n$/, ' again\n'));
      await expect.poll(() => trashedIds(a)).toEqual([]);
      await expect.poll(() => a.locator('.tree > .row[data-id="r"]').count()).toBe(1);
      expect(await heading(b)).toBe('Rising');
    } else {
      // Closed, the notice takes the view to the chapter open in its stead, with the caret at its
      // end: the next keys show there; the trashed chapter keeps its words.
      await expect.poll(() => heading(b)).toBe('Opening');
      await b.keyboard.type('next');
      await saved(b);
      await expect.poll(() => storedText(a, 'o')).toBe('# Opening\n\nA:\nnext');
      expect(await storedText(a, 'r')).toBe(all);
      expect(await trashedIds(a)).toEqual(['r']);
    }
    expect([...errors, ...errorsOfB]).toEqual([]);
    await context.close();
  },
);

/**
 * Runs `work` beside processes that keep every processor busy, as other programs keep a writer's
 * machine: the pages' timers, writes and catch-ups then fall between any two keys. Each process
 * ends by itself after `limitMs`, and all are stopped when `work` ends, however it ends.
 */
async function onBusyMachine<T>(work: () => Promise<T>, limitMs = 240_000): Promise<T> {
  const spin = `const end = Date.now() + ${limitMs}; while (Date.now() < end) {}`;
  const busy: ChildProcess[] = Array.from({ length: Math.min(cpus().length, 8) }, () =>
    spawn(process.execPath, ['-e', spin], { stdio: 'ignore' }),
  );
  try {
    return await work();
  } finally {
    for (const child of busy) child.kill('SIGKILL');
  }
}

test.each([0, 150, 400])(
  'two tabs typing in turn at one place on a busy machine, %i ms apart, keep every word whole and in order',
  async (pause) => {
    const context = await seeded('bk', 'r');
    const { page: a, errors } = await openTab(context, '.cm-content');
    const { page: b, errors: errorsOfB } = await openTab(context, '.cm-content');
    for (const page of [a, b]) {
      await page.locator('.cm-line').first().click();
      await page.keyboard.press('Control+End');
    }
    // Words long enough that a write or a catch-up lands inside one while it is being typed.
    const own = (prefix: string) => Array.from({ length: 16 }, (_, n) => `${prefix}${n + 1}g${pause}q`);
    const alpha = own('a');
    const beta = own('b');
    await onBusyMachine(async () => {
      for (let turn = 0; turn < alpha.length; turn += 1) {
        for (const [page, word] of [
          [a, alpha[turn]],
          [b, beta[turn]],
        ] as const) {
          // Keys at a writer's pace, a little faster or slower from word to word: writes and
          // catch-ups then land at every place inside words. Typed at once, every write fell
          // between two words; at one steady pace, always after the same key of a word.
          await page.keyboard.type(' ' + word, { delay: 40 + ((turn * 37) % 120) });
          // The pause between the writer's turns is the case under test, not a wait for a condition.
          if (pause > 0) await page.waitForTimeout(pause);
        }
      }
      await saved(a);
      await saved(b);
    });
    for (const page of [a, b]) {
      await expect.poll(async () => (await editorDoc(page)) === (await storedText(a, 'r'))).toBe(true);
    }
    const chapter = (await storedText(a, 'r')) ?? '';
    const broken = [...alpha, ...beta].filter((word) => !holdsWord(chapter, word));
    expect({ broken, chapter }).toMatchObject({ broken: [] });
    // Each tab's words stand in the order it typed them.
    for (const typed of [alpha, beta]) {
      const places = typed.map((word) => chapter.search(new RegExp('(^|\\s)' + word + '(\\s|$)')));
      expect(places).toEqual([...places].sort((x, y) => x - y));
    }
    expect(chapter).toMatch(/^# Rising\n/);
    expect(await copies(a)).toEqual([]);
    expect([...errors, ...errorsOfB]).toEqual([]);
    await context.close();
  },
  // Typing beside the busy processes takes longer than the usual bound of a test.
  300_000,
);

test('a line typed over in one tab while the other types on in it: one copy holds a tab’s whole text, nothing is lost', async () => {
  const context = await seeded('bk', 'r');
  const { page: a, errors } = await openTab(context, '.cm-content');
  const { page: b, errors: errorsOfB } = await openTab(context, '.cm-content');
  await caretAtEndOfLine(b, 5);
  const before = ['b1q', 'b2q', 'b3q'];
  await b.keyboard.type(' ' + before.join(' '));
  await saved(b);
  await expect.poll(() => editorDoc(a)).toContain('b3q');

  // The second tab types on at the line's end while the first selects the line and types over it.
  const later = Array.from({ length: 8 }, (_, n) => `b${n + 4}q`);
  const typing = (async () => {
    for (const word of later) await b.keyboard.type(' ' + word, { delay: 60 });
  })();
  await expect.poll(() => editorDoc(a)).toContain('b4q');
  await a.locator('.cm-line').nth(4).click();
  await a.keyboard.press('Home');
  await a.keyboard.press('Shift+End');
  await a.keyboard.type('REPLACEDzz', { delay: 60 });
  await typing;
  await saved(a);
  await saved(b);

  await expect.poll(async () => (await copies(a)).length).toBe(1);
  const [copy] = await copies(a);
  const chapter = (await storedText(a, 'r')) ?? '';
  const copied = (await storedText(a, copy.id)) ?? '';
  expect(chapter).toMatch(/^# Rising\n/);
  const words = [...before, ...later, 'REPLACEDzz'];
  // Nothing is lost: every word stands whole in the chapter or the copy.
  expect(words.filter((word) => ![chapter, copied].some((text) => holdsWord(text, word)))).toEqual([]);
  // One tab's whole text is in the copy, the other's in the chapter: no word is split between them.
  const typedOver = holdsWord(copied, 'REPLACEDzz');
  const [own, other] = typedOver ? [copied, chapter] : [chapter, copied];
  expect({ own, other }).toMatchObject({
    own: expect.stringContaining('REPLACEDzz'),
    other: expect.stringContaining('B: ' + [...before, ...later].join(' ')),
  });
  expect(other).not.toContain('REPLACED');
  const notices = async () =>
    (await Promise.all([a, b].map((page) => page.locator('.storage-notice').allTextContents()))).flat();
  await expect.poll(notices).toHaveLength(1);
  expect((await notices())[0]).toMatch(/same words of “Rising”.*conflict copy/);
  expect([...errors, ...errorsOfB]).toEqual([]);
  await context.close();
});
