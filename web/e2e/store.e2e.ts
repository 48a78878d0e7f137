// Cover normalisation needs a real image decoder and canvas, so it runs in
// headless chromium on a tiny page that bundles only the media module.
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openEntryPage, type EntryPage } from './entryPage';

const mediaModule = fileURLToPath(new URL('../store/records/cover.ts', import.meta.url));

let kit: EntryPage;
let page: Page;
let errors: string[];

beforeAll(async () => {
  kit = await openEntryPage(
    'qb-cover-',
    `import { normaliseCover, coverFileName } from ${JSON.stringify(mediaModule)};\n(window as any).cover = { normaliseCover, coverFileName };\n`,
    'cover',
  );
  ({ page, errors } = kit);
});

afterAll(async () => {
  await kit?.close();
});

interface Outcome {
  same: boolean;
  type: string;
  width: number;
  height: number;
  name: string;
}

/** Draws a picture in the page, normalises it there and describes the result. */
function normalise(width: number, height: number, type: string, noise: boolean): Promise<Outcome> {
  return page.evaluate(
    async ({ width, height, type, noise }) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d')!;
      if (noise) {
        const pixels = context.createImageData(width, height);
        for (let at = 0; at < pixels.data.length; at += 65536) {
          crypto.getRandomValues(pixels.data.subarray(at, Math.min(at + 65536, pixels.data.length)));
        }
        for (let at = 3; at < pixels.data.length; at += 4) pixels.data[at] = 255;
        context.putImageData(pixels, 0, 0);
      } else {
        context.fillStyle = '#336699';
        context.fillRect(0, 0, width, height);
      }
      const picked = await canvas.convertToBlob({ type });
      if (noise && picked.size < 1_572_864)
        throw new Error('the noise picture came out too small: ' + picked.size);
      const api = (
        window as unknown as {
          cover: { normaliseCover(b: Blob): Promise<Blob>; coverFileName(b: Blob): string };
        }
      ).cover;
      const result = await api.normaliseCover(picked);
      const bitmap = await createImageBitmap(result);
      return {
        same: result === picked,
        type: result.type,
        width: bitmap.width,
        height: bitmap.height,
        name: api.coverFileName(result),
      };
    },
    { width, height, type, noise },
  );
}

describe('normaliseCover in a real engine', () => {
  it.each([
    [
      'a small PNG is kept as it is',
      400,
      300,
      'image/png',
      false,
      { same: true, type: 'image/png', width: 400, height: 300, name: 'kapak.png' },
    ],
    [
      'a JPEG twice 1800 px wide is halved',
      3600,
      1800,
      'image/jpeg',
      false,
      { same: false, type: 'image/jpeg', width: 1800, height: 900, name: 'kapak.jpg' },
    ],
    [
      'an odd size is rounded to the nearest pixel',
      1001,
      3601,
      'image/png',
      false,
      { same: false, type: 'image/jpeg', width: 500, height: 1800, name: 'kapak.jpg' },
    ],
    [
      'a PNG within 1800 px but over 1.5 MiB is re-encoded at its own size',
      1000,
      1000,
      'image/png',
      true,
      { same: false, type: 'image/jpeg', width: 1000, height: 1000, name: 'kapak.jpg' },
    ],
  ])('%s', async (_name, width, height, type, noise, expected) => {
    expect(await normalise(width, height, type, noise)).toEqual(expected);
  });

  it('keeps a file that does not decode, under its own type', async () => {
    const outcome = await page.evaluate(async () => {
      const api = (
        window as unknown as {
          cover: { normaliseCover(b: Blob): Promise<Blob>; coverFileName(b: Blob): string };
        }
      ).cover;
      const picked = new Blob(['GIF89a but broken'], { type: 'image/gif' });
      const result = await api.normaliseCover(picked);
      return { same: result === picked, name: api.coverFileName(result) };
    });
    expect(outcome).toEqual({ same: true, name: 'kapak.gif' });
    expect(errors).toEqual([]);
  });
});
