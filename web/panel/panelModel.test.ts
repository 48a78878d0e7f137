import { describe, expect, it } from 'vitest';
import { writingAccountIcon } from '../account/accountStatus';
import { fontStep, goalFromAnswer, goalPercent, readMinutes, versionPreview } from './panelModel';

describe('the goal tab', () => {
  it.each([
    [750, 500, 100],
    [250, 500, 50],
    [1, 0, 100],
    [0, 0, 0],
    [333, 1000, 33],
    [5, 1000, 1],
  ])('%i words of a goal of %i fill %i %%', (words, goal, percent) => {
    expect(goalPercent(words, goal)).toBe(percent);
  });

  it.each<[string | null, number | null]>([
    ['800', 800],
    [' 12.5 ', 13],
    ['0.4', 0],
    [null, null],
    ['', null],
    ['   ', null],
    ['0', null],
    ['-20', null],
    ['many', null],
  ])('the answer %j sets %j', (answer, goal) => {
    expect(goalFromAnswer(answer)).toBe(goal);
  });

  it.each([
    [0, 1],
    [100, 1],
    [345, 2],
    [344, 1],
    [2300, 10],
  ])('%i words read in %i min', (words, minutes) => {
    expect(readMinutes(words)).toBe(minutes);
  });
});

describe('versions and settings', () => {
  it.each([
    ['short', 'short…'],
    ['a\n\n  b\tc', 'a b c…'],
    [`${'x'.repeat(100)}\n\n\n${'y'.repeat(100)}`, `${'x'.repeat(100)} ${'y'.repeat(39)}…`],
    [' '.repeat(5000) + 'z', ' z…'],
  ])('preview of %j', (body, preview) => {
    expect(versionPreview(body)).toBe(preview);
  });

  it.each([
    [30, 1, 30],
    [29, 1, 30],
    [14, -1, 14],
    [20, -1, 19],
  ] as const)('font size %i stepped by %i is %i', (size, step, next) => {
    expect(fontStep(size, step)).toBe(next);
  });
});

describe('the writing view account icon', () => {
  it.each([
    ['idle', false, 'syncing', { status: 'syncing', signedIn: true }],
    ['idle', false, 'off', { status: 'idle', signedIn: false }],
    ['error', true, 'off', { status: 'error', signedIn: true }],
    ['idle', false, 'needs-auth', { status: 'idle', signedIn: true }],
  ] as const)('account %s, signed in %s, Drive %s', (sync, signedIn, drive, icon) => {
    expect(writingAccountIcon(sync, signedIn, drive)).toEqual(icon);
  });

  it.each([
    ['idle', 'off', { status: 'idle', signedIn: false }],
    ['idle', 'idle', { status: 'idle', signedIn: false }],
    ['idle', 'syncing', { status: 'syncing', signedIn: true }],
  ] as const)(
    'shows an open book the account no longer has as not synced: account %s, Drive %s',
    (sync, drive, icon) => {
      expect(writingAccountIcon(sync, true, drive, true)).toEqual(icon);
    },
  );
});
