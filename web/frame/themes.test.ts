import { describe, expect, it } from 'vitest';
import {
  contrastRatio,
  nextTheme,
  relativeLuminance,
  themeOrder,
  themeSwatch,
  themeSwatches,
} from './themes';

describe('relativeLuminance', () => {
  it.each([
    ['#ffffff', 1],
    ['#000000', 0],
    ['#FFFFFF', 1],
    ['#ff0000', 0.2126],
    ['#00ff00', 0.7152],
    ['#0000ff', 0.0722],
    // Short forms are padded with zeros on the right, not expanded: #fff reads as #fff000.
    ['#fff', 0.2126 + 0.7152 * ((0xf0 / 255 + 0.055) / 1.055) ** 2.4],
    ['#f', relativeLuminance('#f00000')],
    // Only the first six digits count.
    ['#ffffff00', 1],
  ])('%s → %f', (color, expected) => {
    expect(relativeLuminance(color)).toBeCloseTo(expected, 6);
  });

  it('linearises the dark end of a channel as c / 12.92', () => {
    // 10/255 = 0.0392 lies below the 0.03928 knee.
    expect(relativeLuminance('#0a0a0a')).toBeCloseTo(10 / 255 / 12.92, 9);
  });

  it.each(['', 'white', '#', '#ggg000', 'rgb(0,0,0)', 'ffffff'])('%j is not a number', (color) => {
    expect(relativeLuminance(color)).toBeNaN();
  });
});

describe('contrastRatio', () => {
  it.each([
    ['#ffffff', '#000000', 21],
    ['#000000', '#ffffff', 21],
    ['#3a2e1c', '#3a2e1c', 1],
    ['#F4F0FF', '#1C1530', 15.64],
    ['#777777', '#ffffff', 4.48],
  ])('%s on %s ≈ %f', (a, b, expected) => {
    expect(contrastRatio(a, b)).toBeCloseTo(expected, 2);
  });

  it('warns only for hex pairs under 4.5', () => {
    const warns = (a: string, b: string) => contrastRatio(a, b) < 4.5;
    expect(warns('#777777', '#ffffff')).toBe(true);
    expect(warns('#F4F0FF', '#1C1530')).toBe(false);
    expect(warns('red', '#ffffff')).toBe(false);
    expect(contrastRatio('#ffffff', 'not a colour')).toBeNaN();
  });
});

describe('theme order and swatches', () => {
  it('lists the seven themes in swatch order', () => {
    expect(themeOrder).toEqual(['light', 'paper', 'sepia', 'pink', 'graphite', 'dark', 'custom']);
  });

  it.each([
    ['light', 'paper'],
    ['dark', 'custom'],
    ['custom', 'light'],
  ] as const)('after %s comes %s', (from, to) => {
    expect(nextTheme(from)).toBe(to);
  });

  it('treats an unknown stored theme as standing before the first', () => {
    expect(nextTheme('night' as never)).toBe('light');
  });

  it('paints the custom swatch from the stored colours and the others from the table', () => {
    const custom = { customBg: '#102030', customInk: '#fafafa' };
    expect(themeSwatch('custom', custom)).toEqual({ bg: '#102030', ink: '#fafafa' });
    expect(themeSwatch('sepia', custom)).toEqual({ bg: '#f6efdc', ink: '#3a2e1c' });
    expect(themeSwatches.pink).toEqual({ bg: '#FFF1FA', ink: '#000000' });
  });
});
