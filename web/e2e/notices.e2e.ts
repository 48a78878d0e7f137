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

type Kind = 'none' | 'seven' | 'all';
/** The three notices that name one chapter: where the writer's text went is in each. */
type OneKind = 'trashed' | 'replaced' | 'copies';
type Length = 'short' | 'long';

interface NoticesWindow {
  notices: {
    open(lang: string, kind: Kind, library: unknown, pinned: boolean): Promise<void>;
    one(kind: OneKind, open: string, named: string[]): void;
    settle(): Promise<void>;
  };
}

// Seven chapters another device changed, an eighth the Drive sync trashed; the first stays open.
const chapterIds = ['c1', 'c2', 'c3', 'c4', 'c5', 'c6', 'c7', 'c8'];

const longTitle = 'The night the harbour lights went out one by one along the whole northern shore';
const longChapter =
  '# The long night\n\n' +
  Array.from({ length: 300 }, (_, at) => `Paragraph ${at + 1} of a chapter that runs on and on.`).join(
    '\n\n',
  );

/** Which chapter is open and which one a single notice names, for a short and a long chapter. */
const lengths: Record<Length, { open: string; named: Record<OneKind, string> }> = {
  short: { open: 'open', named: { trashed: 'gone', replaced: 'c1', copies: 'c1' } },
  long: { open: 'long', named: { trashed: 'gone-long', replaced: 'far', copies: 'far' } },
};

/** Chapters with Latin names, listed in this order by a notice. */
const latinNames = ['Alpha', 'Bravo', 'Charlie'];

function library(lang: string, kind: Kind) {
  const items = [
    seededChapter('open', '# Harbour lights\n\nThe writer was here.'),
    ...chapterIds.map((id, index) =>
      seededChapter(id, `# Chapter with a longer title number ${index + 1}\n\ntext`),
    ),
    seededChapter('gone', '# The chapter Drive took away', { trashed: 5 }),
    seededChapter('long', longChapter),
    seededChapter('far', `# ${longTitle}\n\ntext`),
    seededChapter('gone-long', `# ${longTitle}, moved away\n\ntext`, { trashed: 5 }),
    ...latinNames.map((name, at) => seededChapter(`n${at}`, `# ${name}\n\ntext`)),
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
  `import { useStorageStatus, useGuestBooksKept, libraryStore, writePendingNow } from ${web('store/index.ts')};`,
  `import { noteReplacedChapters, useReplacedChapters } from ${web('sync/account/replacedChapters.ts')};`,
  `import { noteDriveTrashedChapters } from ${web('sync/drive/trashedChapters.ts')};`,
  `import { noteTrashedOpenChapter } from ${web('store/storage/storageStatus.ts')};`,
  `const ids = ${JSON.stringify(chapterIds)};`,
  `(window as unknown as Record<string, unknown>).notices = {`,
  `  async open(lang: string, kind: string, library: unknown, pinned: boolean) {`,
  // The case before left the library in the page's own newer records: each case starts anew.
  `    await clear();`,
  `    await set('quillborne:platform:v1:guest', library);`,
  `    localStorage.setItem('qb-sidebar', pinned ? '1' : '0');`,
  `    document.body.innerHTML = '<div id="root"></div>';`,
  `    await boot();`,
  `    while (!document.querySelector('.cm-content')) await new Promise((r) => setTimeout(r, 20));`,
  `    if (kind === 'none') return;`,
  `    const owner = libraryStore.getState().owner;`,
  `    noteReplacedChapters(owner, 'bk', ids.slice(0, 7));`,
  `    if (kind !== 'all') return;`,
  `    noteDriveTrashedChapters(owner, 'bk', ['gone']);`,
  `    useStorageStatus.setState({ waiting: true, loadFailed: true, reopened: true,`,
  `      conflictCopies: [{ bookId: 'bk', itemId: 'open' }, { bookId: 'bk', itemId: 'c8' }] });`,
  `    useGuestBooksKept.setState({ owner, books: [{ id: 'g1', title: 'A guest book left behind' },`,
  `      { id: 'g2', title: 'Another guest book' }] });`,
  `  },`,
  // Every write of the page's library done: a page left with one pending writes it as it goes,
  // and that write could land on the library the next case seeds.
  `  async settle() {`,
  `    while (!(await writePendingNow())) await new Promise((r) => setTimeout(r, 20));`,
  `  },`,
  // Only the one notice asked for, beside the chapter asked for.
  `  one(kind: string, open: string, named: string[]) {`,
  `    const owner = libraryStore.getState().owner;`,
  `    useStorageStatus.setState({ conflictCopies: [], trashedOpen: [] });`,
  `    useReplacedChapters.setState({ chapters: [] });`,
  `    libraryStore.getState().setActive(open);`,
  `    if (kind === 'trashed') noteTrashedOpenChapter({ owner, bookId: 'bk', itemId: named[0] });`,
  `    if (kind === 'replaced') noteReplacedChapters(owner, 'bk', named);`,
  `    if (kind === 'copies') useStorageStatus.setState({`,
  `      conflictCopies: named.map((itemId) => ({ bookId: 'bk', itemId })) });`,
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

/** What the page was last opened with, so that cases of one language share one page load. */
let openedWith = '';

async function open(lang: string, kind: Kind, cards: number, pinned = false) {
  openedWith = [lang, kind, pinned].join();
  await page.evaluate(() => (window as unknown as Partial<NoticesWindow>).notices?.settle());
  await page.reload();
  await page.waitForFunction(() => 'notices' in window);
  await page.evaluate(
    async ([lang, kind, library, pinned]) => {
      await (window as unknown as NoticesWindow).notices.open(lang, kind, library, pinned);
    },
    [lang, kind, library(lang, kind), pinned] as const,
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
    ['en', 'seven', 7, 'nothing'],
    ['ar', 'seven', 7, 'nothing'],
    // the conflict banner, the storage notice, seven replaced chapters, two guest books, the Drive trash
    ['en', 'all', 12, 'nothing'],
    ['ar', 'all', 12, 'nothing'],
    // The pinned contents and the side panel float over the editor in a window this narrow; the
    // notices stand beside them.
    ['en', 'all', 12, 'the contents'],
    ['ar', 'all', 12, 'the contents'],
    ['en', 'all', 12, 'the contents and the side panel'],
    ['ar', 'all', 12, 'the contents and the side panel'],
  ] as const)(
    '%s, %s notices (%i) under %s: the editor keeps 200 px and every button is in reach',
    async (lang, kind, cards, floating) => {
      await open(lang, kind, cards, floating !== 'nothing');
      expect(await page.locator('.sb-wrap').count()).toBe(floating === 'nothing' ? 0 : 1);
      if (floating === 'the contents and the side panel') {
        // The title bar's last button opens the side panel.
        await page.locator('.titlebar button').last().click();
        await page.locator('.body > .panel').waitFor();
      }
      expect(await editorHeight()).toBeGreaterThanOrEqual(200);
      // However many notices come, they take no more than their share of the window.
      const area = await page.$eval('.notices', (notices) => notices.getBoundingClientRect().height);
      expect(area).toBeLessThanOrEqual(0.37 * 600 + 0.5);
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
    // The two left still need more than the notices' share of this small window, and keep it.
    expect(await editorHeight()).toBe(before);
    await page.locator('.notices').getByRole('button', { name: 'Use the other device version' }).click();
    for (let left = 2; left > 0; left--) {
      await page.locator('.notices .storage-notice').getByRole('button', { name: 'Got it' }).first().click();
      await expect.poll(() => page.locator('.notices button').count()).toBe(left - 1);
    }
    // Only the storage notice's two lines without a button are left, and take only what they need.
    expect(await page.locator('.notices').evaluate((area) => area.scrollHeight <= area.clientHeight)).toBe(
      true,
    );
    expect(await editorHeight()).toBeGreaterThan(before);
    expect(kit.errors).toEqual([]);
  });
});

/**
 * Where the notice area and its one notice lie: the area's scrolling, the box it shows, and the box of
 * the notice's text with its buttons.
 */
const oneNoticeBoxes = () =>
  page.evaluate(async () => {
    // The layout after the last change of the window's size and of the notice.
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const area = document.querySelector('.notices')!;
    const box = area.getBoundingClientRect();
    const shown = { top: box.top + area.clientTop, bottom: box.top + area.clientTop + area.clientHeight };
    const notice = area.firstElementChild!;
    const range = document.createRange();
    range.selectNodeContents(notice);
    const text = range.getBoundingClientRect();
    const card = notice.getBoundingClientRect();
    return {
      scrollHeight: area.scrollHeight,
      clientHeight: area.clientHeight,
      shown,
      text: { top: text.top, bottom: text.bottom },
      card: { top: card.top, bottom: card.bottom },
    };
  });

// One notice of each kind, beside a short and a long chapter, at three window sizes: the area takes
// the height its notice needs, so the words that say where the writer's text went are all there.
describe.each(['en', 'ar'])('one notice above the editor in %s', (lang) => {
  const sizes = [
    [800, 600],
    [1280, 820],
    [1920, 1080],
  ] as const;
  const kinds: OneKind[] = ['trashed', 'replaced', 'copies'];
  const cases = sizes.flatMap(([width, height]) =>
    kinds.flatMap((kind) =>
      (['short', 'long'] as const).map((length) => [width, height, kind, length] as const),
    ),
  );

  test.each(cases)(
    'at %i × %i the %s notice beside a %s chapter is drawn whole',
    async (width, height, kind, length) => {
      if (openedWith !== [lang, 'none', false].join()) await open(lang, 'none', 0);
      await page.setViewportSize({ width, height });
      const { open: opened, named } = lengths[length];
      await page.evaluate(
        ([kind, opened, named]) => (window as unknown as NoticesWindow).notices.one(kind, opened, [named]),
        [kind, opened, named[kind]] as const,
      );
      const notices = page.locator('.notices > *');
      await expect.poll(() => notices.count()).toBe(1);
      // The conflict copies' notice comes with its own chunk; its first word shows it is there.
      await expect.poll(() => notices.first().locator('button').count()).toBeGreaterThan(0);
      const boxes = await oneNoticeBoxes();
      expect(boxes.scrollHeight).toBeLessThanOrEqual(boxes.clientHeight);
      for (const part of [boxes.text, boxes.card]) {
        expect(part.top).toBeGreaterThanOrEqual(boxes.shown.top - 0.5);
        expect(part.bottom).toBeLessThanOrEqual(boxes.shown.bottom + 0.5);
      }
    },
  );

  afterAll(async () => {
    await page.setViewportSize({ width: 800, height: 600 });
  });
});

// Latin names in a right-to-left sentence: each keeps its place in the list, read from the right.
test.each(['ar', 'ota'])(
  'in %s the conflict copies notice lists Latin names in their order',
  async (lang) => {
    await open(lang, 'none', 0);
    const ids = latinNames.map((_, at) => `n${at}`);
    await page.evaluate(
      (ids) => (window as unknown as NoticesWindow).notices.one('copies', 'open', ids),
      ids,
    );
    await expect.poll(() => page.locator('.notices .storage-notice button').count()).toBe(1);
    // Where each name stands on the screen, found in the notice's text whatever element holds it.
    const places = await page.evaluate((names) => {
      const notice = document.querySelector('.notices .storage-notice')!;
      const walker = document.createTreeWalker(notice, NodeFilter.SHOW_TEXT);
      const found: { name: string; top: number; right: number }[] = [];
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        for (const name of names) {
          const at = node.textContent!.indexOf(name);
          if (at < 0) continue;
          const range = document.createRange();
          range.setStart(node, at);
          range.setEnd(node, at + name.length);
          const box = range.getBoundingClientRect();
          found.push({ name, top: Math.round(box.top), right: box.right });
        }
      }
      return found;
    }, latinNames);
    expect(places.map((place) => place.name).sort()).toEqual([...latinNames].sort());
    // Read as a right-to-left reader reads: line by line from the top, each line from the right.
    const read = [...places].sort((a, b) => a.top - b.top || b.right - a.right).map((place) => place.name);
    expect(read).toEqual(latinNames);
    expect(kit.errors).toEqual([]);
  },
);
