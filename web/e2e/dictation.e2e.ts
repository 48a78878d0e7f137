import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { collectPageErrors, newIsolatedContext, startDistSession, newBookFromTemplate } from './harness';

const session = startDistSession();

// A recogniser the test drives, installed before the page's scripts under both the standard and
// the prefixed name. `window.__speech` is the one most recently made.
const fakeRecogniser = `
  window.SpeechRecognition = window.webkitSpeechRecognition = class {
    constructor() { this.starts = 0; this.stops = 0; window.__speech = this; }
    start() { this.starts += 1; }
    stop() { this.stops += 1; }
    say(text) { this.onresult?.({ resultIndex: 0, results: [{ isFinal: true, 0: { transcript: text } }] }); }
    pause() { this.onend?.(); }
    fail(error) { this.onerror?.({ error }); }
  };
`;

type Speech = {
  starts: number;
  stops: number;
  say(text: string): void;
  pause(): void;
  fail(error: string): void;
};
const speech = <T>(page: Page, act: (speech: Speech) => T) =>
  page.evaluate(`(${act.toString()})(window.__speech)`) as Promise<T>;
const editorText = (page: Page) => page.$eval('.cm-content', (node) => (node as HTMLElement).innerText);
const dictateButton = (page: Page) => page.getByRole('button', { name: 'Dictate' });

test('dictation: words at the cursor, undo, pauses, chapter switch, refusal, leaving the view', async () => {
  const context = await newIsolatedContext(session.browser);
  await context.addInitScript(fakeRecogniser);
  const page = await context.newPage();
  const errors = collectPageErrors(page);
  await page.goto(session.server.origin + '/?lang=en');
  await newBookFromTemplate(page, 'Novel — three acts');
  await page.getByRole('button', { name: 'Formatting' }).click();

  await page.click('.cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nStart. ');
  await dictateButton(page).click();
  await expect.poll(() => dictateButton(page).getAttribute('aria-pressed')).toBe('true');
  expect(await speech(page, (s) => s.starts)).toBe(1);

  await speech(page, (s) => s.say('hello comma world period'));
  await expect.poll(() => editorText(page)).toMatch(/Start\. Hello, world\. $/);
  await page.keyboard.press('Control+z');
  await expect.poll(() => editorText(page)).not.toContain('Hello, world.');

  // A pause ends one listening stretch; the next starts by itself.
  await speech(page, (s) => s.pause());
  await expect.poll(() => speech(page, (s) => s.starts)).toBe(2);

  // After a chapter switch the words go into the chapter now open.
  const before = await editorText(page);
  await page.getByRole('button', { name: 'Next chapter' }).click();
  await expect.poll(() => editorText(page)).not.toBe(before);
  await speech(page, (s) => s.say('second chapter words'));
  await expect.poll(() => editorText(page)).toMatch(/second chapter words/i);

  // A refused microphone ends the run and says so.
  await speech(page, (s) => s.fail('not-allowed'));
  await expect
    .poll(() => page.getByRole('status').textContent())
    .toContain('Microphone permission was not granted.');
  expect(await dictateButton(page).getAttribute('aria-pressed')).toBe('false');

  // Leaving for the library page stops a running dictation; coming back finds the button idle.
  await dictateButton(page).click();
  await expect.poll(() => dictateButton(page).getAttribute('aria-pressed')).toBe('true');
  await page.keyboard.press('Control+Shift+L');
  await page.waitForSelector('.workspace-library');
  expect(await speech(page, (s) => s.stops)).toBe(1);
  await page.locator('article.book').getByRole('button').first().click();
  await page.waitForSelector('.cm-content');
  expect(await dictateButton(page).getAttribute('aria-pressed')).toBe('false');
  expect(errors).toEqual([]);
  await context.close();
});
