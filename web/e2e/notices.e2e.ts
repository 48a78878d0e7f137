// The notices above the editor in a small window: however many come at once, the writer keeps room
// to write in and can reach every notice's buttons. The page draws the program's own writing view on
// a seeded library and notes chapters in the notices' stores as the syncs and the storage do.
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Page } from 'playwright-core';
import { buildDefaults } from '../buildSettings';
import { openEntryPage, type EntryPage } from './entryPage';
import { guestLibrary, seededChapter } from './seededLibrary';

const web = (path: string) => JSON.stringify(fileURLToPath(new URL('../' + path, import.meta.url)));

type Kind = 'seven' | 'all';

interface NoticesWindow {
  notices: { open(lang: string, kind: Kind, library: unknown): Promise<void> };
}

// Seven chapters another device changed, an eighth the Drive sync trashed; the first stays open.
const chapterIds = ['c1', 'c2', 'c3', 'c4', 'c5', 'c6', 'c7', 'c8'];

function library(lang: string, kind: Kind) {
  const items = [
    seededChapter('open', '# Harbour lights\n\nThe writer was here.'),
    ...chapterIds.map((id, index) =>
      seededChapter(id, `# Chapter with a longer title number ${index + 1}\n\ntext`),
    ),
    seededChapter('gone', '# The chapter Drive took away', { trashed: 5 }),
  ];
  const book = {
    id: 'bk',
    title: 'Harbour',
    author: '',
    genre: 'roman',
    created: 1,
    items,
    activeId: 'open',
    ...(kind === 'all'
      ? { metaDirty: true, syncConflict: { meta: { title: 'Harbour on the other device' } } }
      : {}),
  };
  const seeded = guestLibrary([book], 'bk');
  return { ...seeded, settings: { ...seeded.settings, lang } };
}

const entry = [
  `import ${web('assets/styles.css')};`,
  // The page keeps its library with idb-keyval; the entry's folder has no packages of its own.
  `import { clear, set } from ${web('node_modules/idb-keyval/dist/index.js')};`,
  `import { boot } from ${web('app/index.ts')};`,
  `import { useStorageStatus, useGuestBooksKept, libraryStore } from ${web('store/index.ts')};`,
  `import { noteReplacedChapters } from ${web('sync/account/replacedChapters.ts')};`,
  `import { noteDriveTrashedChapters } from ${web('sync/drive/trashedChapters.ts')};`,
  `const ids = ${JSON.stringify(chapterIds)};`,
  `(window as unknown as Record<string, unknown>).notices = {`,
  `  async open(lang: string, kind: string, library: unknown) {`,
  // The case before left the library in the page's own newer records: each case starts anew.
  `    await clear();`,
  `    await set('quillborne:platform:v1:guest', library);`,
  `    document.body.innerHTML = '<div id="root"></div>';`,
  `    await boot();`,
  `    while (!document.querySelector('.cm-content')) await new Promise((r) => setTimeout(r, 20));`,
  `    const owner = libraryStore.getState().owner;`,
  `    noteReplacedChapters(owner, 'bk', ids.slice(0, 7));`,
  `    if (kind !== 'all') return;`,
  `    noteDriveTrashedChapters(owner, 'bk', ['gone']);`,
  `    useStorageStatus.setState({ waiting: true, loadFailed: true, reopened: true,`,
  `      conflictCopies: [{ bookId: 'bk', itemId: 'open' }, { bookId: 'bk', itemId: 'c8' }] });`,
  `    useGuestBooksKept.setState({ owner, books: [{ id: 'g1', title: 'A guest book left behind' },`,
  `      { id: 'g2', title: 'Another guest book' }] });`,
  `  },`,
  `};`,
].join('\n');

let kit: EntryPage;
let page: Page;

beforeAll(async () => {
  kit = await openEntryPage('qb-notices-', entry, 'notices', buildDefaults, { withAppBuild: true });
  page = kit.page;
  await page.setViewportSize({ width: 800, height: 600 });
});

afterAll(async () => {
  await kit?.close();
});

async function open(lang: string, kind: Kind, cards: number) {
  await page.reload();
  await page.waitForFunction(() => 'notices' in window);
  await page.evaluate(
    async ([lang, kind, library]) => {
      await (window as unknown as NoticesWindow).notices.open(lang, kind, library);
    },
    [lang, kind, library(lang, kind)] as const,
  );
  await expect.poll(() => page.locator('.notices > *').count()).toBe(cards);
}

/** The height of the editor's scroller, which the notices must not squeeze. */
const editorHeight = () =>
  page.$eval('.body > main > .editor-host', (host) => host.getBoundingClientRect().height);

/**
 * Each notice button, brought into view the way a pointer or the keyboard's focus would bring it
 * (the notice area scrolls), and whether it then lies inside the window where a click lands on it.
 */
const buttonsInReach = () =>
  page.evaluate(() => {
    const buttons = [...document.querySelectorAll<HTMLButtonElement>('.notices button')];
    return buttons.map((button) => {
      button.focus();
      button.scrollIntoView({ block: 'nearest' });
      const box = button.getBoundingClientRect();
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      const inside = box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 && box.right <= innerWidth;
      const hit = document.elementFromPoint(x, y);
      return {
        label: button.textContent,
        reached: inside && hit !== null && button.contains(hit) && document.activeElement === button,
      };
    });
  });

describe('notices above the editor at 800 × 600', () => {
  test.each([
    ['en', 'seven', 7],
    ['ar', 'seven', 7],
    // the conflict banner, the storage notice, seven replaced chapters, two guest books, the Drive trash
    ['en', 'all', 12],
    ['ar', 'all', 12],
  ] as const)(
    '%s, %s notices: the editor keeps 200 px and every button is in reach',
    async (lang, kind, cards) => {
      await open(lang, kind, cards);
      expect(await editorHeight()).toBeGreaterThanOrEqual(200);
      const buttons = await buttonsInReach();
      expect(buttons.length).toBeGreaterThanOrEqual(cards);
      expect(buttons.filter((button) => !button.reached)).toEqual([]);
    },
  );

  test("a click on the last notice's button acts, and the notices give the room back as they go", async () => {
    await open('en', 'all', 12);
    const before = await editorHeight();
    // The Drive trash notice is the last one: its "Restore" takes the chapter out of the trash.
    await page.locator('.notices > .card').last().getByRole('button', { name: 'Restore' }).click();
    await expect.poll(() => page.locator('.notices > *').count()).toBe(11);
    // Seven replaced chapters and two guest books; the conflict banner and the storage notice stay.
    for (let left = 11; left > 2; left--) {
      await page
        .locator('.notices > .card[role=status]')
        .first()
        .getByRole('button', { name: 'Close' })
        .click();
      await expect.poll(() => page.locator('.notices > *').count()).toBe(left - 1);
    }
    expect(await editorHeight()).toBeGreaterThan(before);
    expect(kit.errors).toEqual([]);
  });
});
