// The style sheet in a real engine: theme variables, the custom theme's colour mixing, the narrow-window
// overlays, right-to-left mirroring and reduced motion, on static pages dressed with the built sheet.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchChromium, newIsolatedContext, serveDist, type StaticServer } from './harness';
import { buildThemeFixture, type ThemeFixture } from './themesFixture';

let fixture: ThemeFixture;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;

beforeAll(async () => {
  fixture = await buildThemeFixture();
  server = await serveDist(fixture.distDir);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await fixture?.dispose();
});

beforeEach(async () => {
  context = await newIsolatedContext(browser);
  page = await context.newPage();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${server.origin}/index.html`);
});

afterEach(async () => {
  await context?.close();
});

type Root = { theme?: string; dir?: string; lang?: string; style?: Record<string, string> };

async function setRoot(root: Root): Promise<void> {
  await page.evaluate((r: Root) => {
    const html = document.documentElement;
    if (r.theme === undefined) delete html.dataset.theme;
    else html.dataset.theme = r.theme;
    html.dir = r.dir ?? 'ltr';
    html.lang = r.lang ?? 'en';
    for (const [name, value] of Object.entries(r.style ?? {})) html.style.setProperty(name, value);
  }, root);
}

/** A theme variable as the engine resolves it, read as 0–255 channels through a probe's background. */
async function resolved(variable: string): Promise<number[]> {
  const text = await page.evaluate((name: string) => {
    const probe = document.createElement('div');
    probe.style.transition = 'none';
    probe.style.backgroundColor = `var(${name})`;
    document.body.append(probe);
    const value = getComputedStyle(probe).backgroundColor;
    probe.remove();
    return value;
  }, variable);
  const srgb = /^color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)/.exec(text);
  if (srgb) return srgb.slice(1, 4).map((c) => Math.round(Number(c) * 255));
  const rgb = /^rgba?\((\d+), (\d+), (\d+)/.exec(text);
  if (rgb) return rgb.slice(1, 4).map(Number);
  throw new Error(`unreadable colour ${text}`);
}

function hex(value: string): number[] {
  const digits =
    value.slice(1).length === 3 ? [...value.slice(1)].map((d) => d + d).join('') : value.slice(1);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
}

async function box(selector: string) {
  const rect = await page.locator(selector).first().boundingBox();
  if (!rect) throw new Error(`${selector} is not shown`);
  return rect;
}

async function style(selector: string, property: string): Promise<string> {
  return page
    .locator(selector)
    .first()
    .evaluate((el, prop) => getComputedStyle(el).getPropertyValue(prop), property);
}

describe('theme variables', () => {
  it.each([
    [undefined, '#faf9f6', '#17291e', 'normal'],
    ['light', '#faf9f6', '#17291e', 'normal'],
    ['paper', '#ffffff', '#161616', 'light'],
    ['sepia', '#f5efdf', '#3c3022', 'normal'],
    ['pink', '#fcf2f5', '#482b3c', 'normal'],
    ['graphite', '#1b1b1c', '#ecebe8', 'dark'],
    ['dark', '#0a0f0b', '#eef2ec', 'dark'],
  ])('theme %s: --bg %s, --ink %s, controls %s', async (theme, bg, ink, scheme) => {
    await setRoot({ theme });
    expect(await resolved('--bg')).toEqual(hex(bg));
    expect(await resolved('--ink')).toEqual(hex(ink));
    expect(await style('html', 'color-scheme')).toBe(scheme);
    // The body paints with the theme at once; nothing re-renders.
    expect(await style('body', 'background-color')).toBe(`rgb(${hex(bg).join(', ')})`);
  });

  it('mixes the custom pair in sRGB: 8 % ink for hover, 20 % for borders, 85 % for accent hover', async () => {
    await setRoot({ theme: 'custom', style: { '--c-bg': '#ffffff', '--c-ink': '#000000' } });
    expect(await resolved('--bg')).toEqual([255, 255, 255]);
    expect(await resolved('--ink')).toEqual([0, 0, 0]);
    expect(await resolved('--bg-hover')).toEqual([235, 235, 235]);
    expect(await resolved('--border')).toEqual([204, 204, 204]);
    expect(await resolved('--accent-bg')).toEqual([219, 219, 219]);
    expect(await resolved('--accent-hover')).toEqual([38, 38, 38]);
    expect(await resolved('--on-accent')).toEqual([255, 255, 255]);
  });

  it('dresses the custom theme in the default pair before the frame writes one', async () => {
    await setRoot({ theme: 'custom' });
    expect(await resolved('--bg')).toEqual(hex('#f4f0ff'));
    expect(await resolved('--muted')).toEqual(hex('#1c1530'));
  });
});

describe('window width', () => {
  it('keeps the sidebar and the panel beside the editor at 861 px', async () => {
    await page.setViewportSize({ width: 861, height: 700 });
    const sidebar = await box('.sidebar');
    const main = await box('.body > main');
    const panel = await box('.panel');
    expect(await style('.sb-wrap', 'position')).toBe('static');
    expect(main.x).toBeGreaterThanOrEqual(sidebar.x + sidebar.width - 1);
    expect(panel.x).toBeGreaterThanOrEqual(main.x + main.width - 1);
    expect(await style('.titlebar .title', 'display')).not.toBe('none');
    expect(await style('.titlebar .title-book', 'clip-path')).toBe('none');
  });

  it('floats them over the editor below the title bar at 860 px', async () => {
    await page.setViewportSize({ width: 860, height: 700 });
    const sidebar = await box('.sb-wrap');
    const main = await box('.body > main');
    const panel = await box('.panel');
    expect(await style('.sb-wrap', 'position')).toBe('fixed');
    expect(main.x).toBe(0);
    expect(main.width).toBe(860);
    expect(sidebar).toMatchObject({ x: 0, y: 44, width: 320, height: 700 - 44 });
    expect(panel.x + panel.width).toBe(860);
    expect(panel.y).toBe(44);
    // The book's title is hidden: the title button keeps only its back chevron, the way to the library.
    expect(await style('.titlebar .title-book', 'clip-path')).toBe('inset(50%)');
    expect((await box('.titlebar .title')).width).toBeLessThanOrEqual(28);
  });
});

describe('the foot of the editor', () => {
  // Neither the status line nor the arrows have a background, so text scrolled beneath them would
  // show through; the scroller must end above both.
  it.each([1280, 800])(
    'keeps the chapter text clear of the status line and the arrows at %i px',
    async (width) => {
      await page.setViewportSize({ width, height: 700 });
      const host = await box('.editor-host');
      const status = await box('.status');
      const nav = await box('.chapter-nav');
      expect(host.y + host.height).toBeLessThanOrEqual(Math.min(status.y, nav.y));
      expect(status.y + status.height).toBe(700 - 12);
    },
  );
});

describe('right to left', () => {
  it('mirrors the writing view for an Arabic interface', async () => {
    await setRoot({ dir: 'rtl', lang: 'ar' });
    const sidebar = await box('.sidebar');
    const main = await box('.body > main');
    const panel = await box('.panel');
    expect(sidebar.x).toBeGreaterThanOrEqual(main.x + main.width - 1);
    expect(panel.x + panel.width).toBeLessThanOrEqual(main.x + 1);
    // The sidebar's line stands at its end side, now on the left; the panel's on the right.
    expect(await style('.sidebar', 'border-left-width')).toBe('1px');
    expect(await style('.sidebar', 'border-right-width')).toBe('0px');
    expect(await style('.panel', 'border-right-width')).toBe('1px');
    // Indented rows move in from the right; the chapter navigation sits at the left.
    expect(await style('#row-scene', 'padding-right')).toBe('36px');
    const nav = await box('.chapter-nav');
    expect(nav.x).toBeLessThan(main.x + main.width / 2);
  });

  it('keeps a Latin excerpt whole on an Arabic library page, flush with the page’s start', async () => {
    await page.goto(`${server.origin}/library.html`);
    await setRoot({ dir: 'rtl', lang: 'ar' });
    const layout = await page
      .locator('.book-last')
      .first()
      .evaluate((el) => {
        const text = el.firstChild as Text;
        const at = (from: number) => {
          const range = document.createRange();
          range.setStart(text, from);
          range.setEnd(text, from + 1);
          return range.getBoundingClientRect();
        };
        const end = text.length - 1;
        return {
          openQuote: at(0).x,
          firstLetter: at(1).x,
          closeQuote: at(end).right,
          fullStop: at(end - 1).x,
          blockRight: el.getBoundingClientRect().right,
        };
      });
    // Read left to right as written: the marks stay at their own ends of the sentence...
    expect(layout.openQuote).toBeLessThan(layout.firstLetter);
    expect(layout.fullStop).toBeLessThan(layout.closeQuote);
    // ...and the short last line still ends at the right, like the Arabic texts around it.
    expect(layout.closeQuote).toBeCloseTo(layout.blockRight, 0);
  });

  it('gives Arabic-script book text its own face and a taller line', async () => {
    await page.evaluate(() => document.querySelector('.cm-content')?.setAttribute('lang', 'ota-Arab'));
    const family = await style('.cm-content', 'font-family');
    expect(family.startsWith('"Noto Naskh Arabic", Amiri, "Geeza Pro"')).toBe(true);
    const size = parseFloat(await style('.cm-content', 'font-size'));
    expect(parseFloat(await style('.cm-content', 'line-height'))).toBeCloseTo(2 * size, 0);
  });
});

describe('modes', () => {
  it('stops the sync icon turning when less motion is asked for', async () => {
    expect(await style('#spin', 'animation-name')).toBe('qb-spin');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    expect(await style('#spin', 'animation-name')).toBe('none');
    expect(await style('.titlebar', 'transition-duration')).toBe('0s');
  });

  it('hides the bars and the status line in full screen', async () => {
    await page.evaluate(() => document.querySelector('.app')?.classList.add('zen'));
    for (const selector of ['.titlebar', '.toolbar', '.status']) {
      expect(await style(selector, 'display')).toBe('none');
    }
    expect(await style('.cm-content', 'background-color')).toBe('rgba(0, 0, 0, 0)');
  });
});
