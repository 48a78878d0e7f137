// The editor in a real engine: the live preview follows the cursor's line,
// task boxes flip and undo, media and formulas are drawn, the editor lives as
// long as its docId, and the toolbar edits without taking the selection.
import { rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import type { FixtureApi } from './fixtures/editor/main';
import { buildEditorFixture } from './fixtures/editor/build';
import {
  collectPageErrors,
  launchChromium,
  newIsolatedContext,
  serveDist,
  type StaticServer,
} from './harness';

type MountProps = Parameters<FixtureApi['mount']>[0];

// A 2x2 red PNG, served next to the fixture page.
const png = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==',
  'base64',
);

let fixtureDir: string;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;
let errors: string[];

beforeAll(async () => {
  fixtureDir = await buildEditorFixture();
  await writeFile(join(fixtureDir, 'pic.png'), png);
  server = await serveDist(fixtureDir);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  if (fixtureDir) await rm(fixtureDir, { recursive: true, force: true });
});

afterEach(async () => {
  expect(errors).toEqual([]);
  await context?.close();
});

async function open(props: Partial<MountProps> & { value: string }): Promise<Page> {
  context = await newIsolatedContext(browser);
  page = await context.newPage();
  errors = collectPageErrors(page);
  await page.goto(server.origin + '/');
  await page.waitForFunction(() => 'qb' in window);
  const full: MountProps = {
    docId: 'c:0:0',
    focus: false,
    typewriter: false,
    hint: 'Start writing',
    bookLang: 'en',
    ...props,
  };
  await page.evaluate((p) => window.qb.mount(p), full);
  await page.waitForSelector('.cm-content');
  return page;
}

const doc = () => page.evaluate(() => window.qb.view()!.state.doc.toString());
const head = () => page.evaluate(() => window.qb.view()!.state.selection.main.head);
const lineTexts = () => page.$$eval('.cm-line', (lines) => lines.map((l) => l.textContent));
const setCursor = (pos: number) =>
  page.evaluate((p) => {
    const view = window.qb.view()!;
    view.focus();
    view.dispatch({ selection: { anchor: p } });
  }, pos);

describe('live preview', () => {
  test('marks are hidden away from the cursor and shown on its line', async () => {
    const value = '# Title\n\n**bold** and [a link](https://example.com)\n\n- item\n\n<!-- a guide -->\nlast';
    await open({ value, at: value.length });
    expect(await lineTexts()).toEqual([
      'Title',
      '',
      'bold and a link',
      '',
      '• item',
      '',
      '<!-- a guide -->',
      'last',
    ]);
    // A guide comment keeps its characters; its delimiters are marked for the style sheet to shrink.
    expect(await page.$$eval('.cm-guide-tag', (tags) => tags.map((t) => t.textContent))).toEqual([
      '<!-- ',
      ' -->',
    ]);
    expect(await page.$$eval('.cm-guide', (els) => els.length)).toBeGreaterThan(0);
    const weight = await page.$$eval(
      '.cm-line span',
      (spans) => getComputedStyle(spans.find((span) => span.textContent === 'bold')!).fontWeight,
    );
    expect(Number(weight)).toBeGreaterThanOrEqual(700);
    expect(await page.$eval('.cm-line', (line) => line.className)).toContain('cm-h1');

    await setCursor(value.indexOf('bold'));
    expect((await lineTexts())[2]).toBe('**bold** and [a link](https://example.com)');
    expect((await lineTexts())[0]).toBe('Title');

    await page.keyboard.press('Control+End');
    expect((await lineTexts())[2]).toBe('bold and a link');
  });

  test('a press on a task box ticks it without moving the cursor, and undo takes it back', async () => {
    const value = '- [ ] task\n\nend';
    await open({ value, at: value.length });
    await page.click('.cm-check');
    expect(await doc()).toBe('- [x] task\n\nend');
    expect(await head()).toBe(value.length);
    expect(await page.$eval('.cm-check', (box) => [box.className, box.getAttribute('aria-checked')])).toEqual(
      ['cm-check on', 'true'],
    );
    expect(await page.$eval('.cm-line', (line) => line.className)).toContain('cm-done');
    expect(await page.evaluate(() => window.qb.changes.at(-1))).toBe('- [x] task\n\nend');

    await page.keyboard.press('Control+z');
    expect(await doc()).toBe(value);
    expect(await page.$eval('.cm-check', (box) => box.getAttribute('aria-checked'))).toBe('false');
  });

  test('pictures, videos, frames and formulas are drawn and stay put while typing', async () => {
    const origin = server.origin;
    const value = [
      `![a pic](${origin}/pic.png)`,
      `![clip](${origin}/clip.mp4)`,
      '![yt](https://youtu.be/dQw4w9WgXcQ)',
      '$$\\frac{a}{b}$$',
      'the value $x^2$ grows, costs $5 and $10',
      '$$\\href{javascript:alert(1)}{x}$$',
      '![bad](javascript:alert(1))',
      'end',
    ].join('\n\n');
    await open({ value, at: value.length });

    await page.waitForFunction(() => {
      const img = document.querySelector<HTMLImageElement>('.cm-media-img img');
      return img?.complete && img.naturalWidth === 2;
    });
    expect(
      await page.$eval('.cm-media-img img', (img) => [img.getAttribute('alt'), img.getAttribute('loading')]),
    ).toEqual(['a pic', 'lazy']);
    expect(
      await page.$eval('.cm-media-video video', (v) => [
        v.getAttribute('src'),
        v.hasAttribute('controls'),
        v.getAttribute('preload'),
      ]),
    ).toEqual([`${origin}/clip.mp4`, true, 'metadata']);
    expect(
      await page.$eval('.cm-media-frame iframe', (f) => [
        f.getAttribute('src'),
        f.getAttribute('title'),
        f.getAttribute('allow'),
        f.getAttribute('sandbox'),
      ]),
    ).toEqual([
      'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ',
      'yt',
      'fullscreen; picture-in-picture',
      // The player may play; it may not download, move the program's page or send forms.
      'allow-scripts allow-same-origin allow-presentation',
    ]);

    await page.waitForSelector('.cm-media-math .katex-display');
    await page.waitForSelector('span.cm-media-imath .katex math');
    expect(await page.$$eval('.cm-media-imath', (els) => els.length)).toBe(1);
    // trust is off: the formula's link is not a link.
    expect(await page.$$eval('.cm-media a', (links) => links.length)).toBe(0);
    // An address that is neither the web nor local picture data is not loaded.
    expect(await page.$$eval('.cm-media-img', (els) => els.length)).toBe(1);
    expect((await lineTexts()).at(-3)).toBe('bad');

    await page.$eval('.cm-media-img img', (img) => img.setAttribute('data-kept', '1'));
    await page.keyboard.type(' more');
    expect(await page.$eval('.cm-media-img img', (img) => img.getAttribute('data-kept'))).toBe('1');

    await setCursor(value.indexOf('the value'));
    expect(await page.$$eval('.cm-media-imath', (els) => els.length)).toBe(0);
    expect(await page.$$eval('.cm-media-math', (els) => els.length)).toBe(2);
  });
});

describe('editor', () => {
  test('lives as long as its docId: typing keeps it, a new docId replaces it', async () => {
    await open({ value: 'hello', at: 5 });
    await page.$eval('.cm-editor', (el) => el.setAttribute('data-run', '1'));
    await page.keyboard.type(' world');
    expect(await page.evaluate(() => window.qb.changes.at(-1))).toBe('hello world');

    await page.evaluate(() => window.qb.update({ value: 'ignored' }));
    expect(await doc()).toBe('hello world');
    expect(await page.$eval('.cm-editor', (el) => el.getAttribute('data-run'))).toBe('1');

    await page.evaluate(() => window.qb.update({ docId: 'c:1:0', value: 'restored', at: 3 }));
    await page.waitForFunction(() => window.qb.view()?.state.doc.toString() === 'restored');
    expect(await page.$$eval('.cm-editor', (els) => els.map((el) => el.getAttribute('data-run')))).toEqual([
      null,
    ]);
    expect(await head()).toBe(3);
    const handed = await page.evaluate(() => window.qb.views.map((v) => (v ? 'view' : null)));
    expect(handed.slice(-3)).toEqual(['view', null, 'view']);
    await page.keyboard.press('Control+z');
    expect(await doc()).toBe('restored');

    // An offset beyond the text is ignored: the cursor stays at the start.
    await page.evaluate(() => window.qb.update({ docId: 'c:1:1', value: 'short', at: 6 }));
    await page.waitForFunction(() => window.qb.view()?.state.doc.toString() === 'short');
    expect(await head()).toBe(0);
  });

  // Home and End go to the start and end of the line as its own direction reads
  // it; typing after each shows where the cursor really stood.
  test.each([
    ['a Latin line in an Arabic book', 'ar', 'Kapı açık.', 'ltr'],
    ['a Latin heading in an Arabic book', 'ar', '# Kapı açık', 'ltr'],
    ['an Arabic line in an English book', 'en', 'الباب مفتوح.', 'rtl'],
    ['an Arabic heading in an English book', 'en', '## الباب مفتوح', 'rtl'],
  ])('%s takes its own direction for End, Home and typing', async (_, bookLang, line, dir) => {
    await open({ value: `${line}\nother`, at: 4, bookLang });
    const first = () => page.evaluate(() => window.qb.view()!.state.doc.line(1).text);
    expect(
      await page.$eval('.cm-line', (element) => [
        element.getAttribute('dir'),
        getComputedStyle(element).direction,
      ]),
    ).toEqual([dir, dir]);
    await page.keyboard.press('End');
    await page.keyboard.type('Z');
    expect(await first()).toBe(line + 'Z');
    await page.keyboard.press('Home');
    await page.keyboard.type('A');
    expect(await first()).toBe('A' + line + 'Z');
  });

  // Digits at the start of a right-to-left line run left to right at its right edge, so the
  // position drawn at that edge is the one after them, and the screen's order put Home there; a line
  // that ends in digits put End before them. Home and End follow the text's order on every line.
  test.each([
    ['123 رقم أولاً', 'ar'],
    ['2026 سنة جديدة', 'ar'],
    ['(123) عربي', 'ar'],
    ['رقم الصفحة 42', 'ar'],
    ['٣ أبواب مفتوحة', 'ar'],
    ['Kapı 12 açık.', 'ar'],
    ['Plain words here.', 'en'],
  ])('Home and End on %j (a %s book) go to the logical start and end', async (line, bookLang) => {
    const at = Math.floor(line.length / 2);
    await open({ value: `${line}\nother`, at, bookLang });
    const first = () => page.evaluate(() => window.qb.view()!.state.doc.line(1).text);
    const selection = () =>
      page.evaluate(() => {
        const { anchor, head } = window.qb.view()!.state.selection.main;
        return [anchor, head];
      });
    await page.keyboard.press('Shift+Home');
    expect(await selection()).toEqual([at, 0]);
    await setCursor(at);
    await page.keyboard.press('Shift+End');
    expect(await selection()).toEqual([at, line.length]);
    await setCursor(at);
    await page.keyboard.press('Home');
    await page.keyboard.type('A');
    expect(await first()).toBe('A' + line);
    await page.keyboard.press('End');
    await page.keyboard.type('Z');
    expect(await first()).toBe('A' + line + 'Z');
  });

  // A wrapped line keeps the usual steps, by the text's order: Home goes to the start of the screen
  // row, then to the line's; End to the end of the row, then to the line's.
  test.each([
    ['a right-to-left line that starts with digits', 'ar', '2026 ' + 'سنة جديدة تبدأ هنا '.repeat(30)],
    ['a left-to-right line', 'en', 'A new year starts here '.repeat(30)],
  ])('Home and End on %s that wraps go row by row', async (_, bookLang, line) => {
    await open({ value: line.trim(), at: 0, bookLang });
    const length = line.trim().length;
    const rowOf = (pos: number) =>
      page.evaluate((p) => Math.round(window.qb.view()!.coordsAtPos(p, 1)!.top), pos);
    const rows = await page.evaluate(
      (n) =>
        new Set(Array.from({ length: n }, (_, p) => Math.round(window.qb.view()!.coordsAtPos(p, 1)!.top)))
          .size,
      length,
    );
    expect(rows).toBeGreaterThan(2);

    // From the start, End stops at the end of the first row, and a second End at the line's end.
    await page.keyboard.press('End');
    const firstRowEnd = await head();
    expect(firstRowEnd).toBeGreaterThan(0);
    expect(firstRowEnd).toBeLessThan(length);
    expect(await rowOf(firstRowEnd - 1)).toBe(await rowOf(0));
    expect(await rowOf(firstRowEnd)).not.toBe(await rowOf(0));
    await page.keyboard.press('End');
    expect(await head()).toBe(length);

    // From the middle of the second row, Home stops at that row's first position, then the line's.
    await setCursor(firstRowEnd + 3);
    await page.keyboard.press('Home');
    expect(await head()).toBe(firstRowEnd);
    await page.keyboard.press('Home');
    expect(await head()).toBe(0);
  });

  test('the book language and the writing modes change in place and keep the undo history', async () => {
    await open({ value: 'one\n\ntwo', at: 3, bookLang: 'tr' });
    const attrs = () =>
      page.$eval('.cm-content', (el) => [
        el.getAttribute('lang'),
        el.getAttribute('dir'),
        el.getAttribute('spellcheck'),
      ]);
    expect(await attrs()).toEqual(['tr', 'ltr', 'true']);
    await page.keyboard.type('!');

    // React draws the new properties in a later task: wait for them rather than reading at once.
    await page.evaluate(() => window.qb.update({ bookLang: 'ar', focus: true }));
    await expect.poll(attrs).toEqual(['ar', 'rtl', 'true']);
    await expect
      .poll(() =>
        page.$$eval('.cm-line', (lines) => lines.map((l) => l.className.match(/cm-(here|para|dim)/)?.[0])),
      )
      .toEqual(['cm-here', 'cm-dim', 'cm-dim']);
    await page.evaluate(() => window.qb.update({ bookLang: 'ota', focus: false }));
    await expect.poll(async () => (await attrs())[0]).toBe('ota-Arab');
    await expect.poll(() => page.$$eval('.cm-dim', (lines) => lines.length)).toBe(0);

    await page.keyboard.press('Control+z');
    expect(await doc()).toBe('one\n\ntwo');
  });

  test('typewriter mode keeps the cursor line at the vertical centre', async () => {
    const value = Array.from({ length: 200 }, (_, i) => `line ${i}`).join('\n');
    await open({ value, at: 0, typewriter: true });
    await setCursor(value.indexOf('line 120'));
    await page.waitForFunction(() => {
      const view = window.qb.view()!;
      const box = view.scrollDOM.getBoundingClientRect();
      const at = view.coordsAtPos(view.state.selection.main.head);
      return at !== null && Math.abs((at.top + at.bottom) / 2 - (box.top + box.bottom) / 2) < 20;
    });
  });

  test('Enter continues lists; Mod-b and Mod-i wrap and unwrap the word at the cursor', async () => {
    await open({ value: '  3. item', at: 9 });
    await page.keyboard.press('Enter');
    await page.keyboard.type('next');
    expect(await doc()).toBe('  3. item\n  4. next');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Control+b');
    expect(await doc()).toBe('  3. item\n  4. **next**');
    // One star of the two on each side is italic's: Mod-i takes it away.
    await page.keyboard.press('Control+i');
    expect(await doc()).toBe('  3. item\n  4. *next*');
  });

  test('shows the hint only while empty, and a press below the text puts the cursor at the end', async () => {
    await open({ value: '' });
    expect(await page.textContent('.cm-placeholder')).toBe('Start writing');
    await page.keyboard.type('ab\ncd');
    expect(await page.$$eval('.cm-placeholder', (els) => els.length)).toBe(0);

    await setCursor(0);
    await page.mouse.click(100, 560);
    expect(await head()).toBe(5);
  });

  test('reports where a selection starts, and none for a cursor', async () => {
    await open({ value: 'some words here', at: 0 });
    await page.keyboard.press('Shift+End');
    const at = await page.evaluate(() => window.qb.selects.at(-1));
    expect(at).toEqual({ x: expect.any(Number), y: expect.any(Number) });
    await page.keyboard.press('End');
    expect(await page.evaluate(() => window.qb.selects.at(-1))).toBeNull();
  });

  test('moves the reported selection with the text when it scrolls, and drops it once out of view', async () => {
    const lines = Array.from({ length: 200 }, (_, i) => `line ${i} of the chapter`).join('\n');
    await open({ value: lines, at: lines.indexOf('line 10 ') });
    await page.keyboard.press('Shift+End');
    const before = await page.evaluate(() => window.qb.selects.at(-1));
    expect(before).not.toBeNull();
    const scroll = (by: number) => page.$eval('.cm-scroller', (node, px) => void (node.scrollTop += px), by);
    await scroll(60);
    await expect.poll(() => page.evaluate(() => window.qb.selects.at(-1)?.y)).toBeCloseTo(before!.y - 60, 0);
    await scroll(3000);
    await expect.poll(() => page.evaluate(() => window.qb.selects.at(-1))).toBeNull();
  });
});

describe('formatting toolbar', () => {
  test('names its buttons, keeps the selection on a press and runs the commands', async () => {
    await open({ value: 'a word here', at: 4 });
    expect(await page.getAttribute('button[aria-label="Bold"]', 'title')).toBe('Bold (⌘B)');
    expect(await page.getAttribute('button[aria-label="Heading 1"]', 'title')).toBe('Heading 1');
    expect(await page.$$eval('.toolbar > .sep', (seps) => seps.length)).toBe(6);

    await page.click('button[aria-label="Bold"]');
    await page.waitForFunction(() => window.qb.view()!.state.doc.toString() === 'a **word** here');
    expect(await page.evaluate(() => document.activeElement?.classList.contains('cm-content'))).toBe(true);

    await page.click('button[aria-label="Heading 2"]');
    await page.waitForFunction(() => window.qb.view()!.state.doc.toString() === '## a **word** here');

    await page.evaluate(() => (window.qb.answer = '  https://e.com/x.png  '));
    await page.click('button[aria-label="Insert image"]');
    await page.waitForFunction(() =>
      window.qb.view()!.state.doc.toString().endsWith('![](https://e.com/x.png)\n\n'),
    );
    expect(await page.evaluate(() => window.qb.prompts)).toEqual(['Image or chart link (https://…)']);

    await page.evaluate(() => (window.qb.answer = null));
    await page.click('button[aria-label="Insert video"]');
    await page.waitForFunction(() => window.qb.prompts.length === 2);
    expect(await doc()).toBe('## a **word** here\n\n![](https://e.com/x.png)\n\n');
  });
});
