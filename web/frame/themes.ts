import type { ThemeId } from '../store';

export type { ThemeId };

/** The theme ids, in the order the settings swatches and the library's theme button cycle through. */
export const themeOrder: readonly ThemeId[] = [
  'light',
  'paper',
  'sepia',
  'pink',
  'graphite',
  'dark',
  'custom',
];

/** The two colours a settings swatch is painted with; fixed, and not the theme's own variables. */
export interface ThemeSwatch {
  bg: string;
  ink: string;
}

/**
 * Swatch colours per theme. The custom swatch is really painted from the stored `customBg`/`customInk`
 * (use `themeSwatch`); its entry here holds their defaults so that a lookup by any id finds colours.
 */
export const themeSwatches: Readonly<Record<ThemeId, ThemeSwatch>> = {
  light: { bg: '#f4f7f0', ink: '#17291e' },
  paper: { bg: '#ffffff', ink: '#161616' },
  sepia: { bg: '#f6efdc', ink: '#3a2e1c' },
  pink: { bg: '#FFF1FA', ink: '#000000' },
  graphite: { bg: '#1b1b1c', ink: '#ecebe8' },
  dark: { bg: '#0a0f0b', ink: '#eef2ec' },
  custom: { bg: '#F4F0FF', ink: '#1C1530' },
};

/** The swatch of any theme; the custom one comes from the stored custom colours. */
export function themeSwatch(id: ThemeId, custom: { customBg: string; customInk: string }): ThemeSwatch {
  return id === 'custom' ? { bg: custom.customBg, ink: custom.customInk } : themeSwatches[id];
}

/** The theme after `id` on the library page's theme button; wraps from the last back to the first. */
export function nextTheme(id: ThemeId): ThemeId {
  const at = themeOrder.indexOf(id);
  return themeOrder[(at + 1) % themeOrder.length] ?? 'light';
}

const HEX = /^#[0-9a-f]+$/i;

function linear(channel: number): number {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/**
 * WCAG 2 relative luminance of "#rrggbb". Shorter forms are padded on the right with zeros, so "#fff"
 * reads as #fff000 rather than white: the colour inputs only ever produce six digits, and the stored
 * values keep that reading. Anything that is not "#" and hex digits gives NaN.
 */
export function relativeLuminance(color: string): number {
  const text = color.trim();
  if (!HEX.test(text)) return Number.NaN;
  const value = parseInt(text.slice(1).padEnd(6, '0').slice(0, 6), 16);
  const r = linear((value >> 16) & 0xff);
  const g = linear((value >> 8) & 0xff);
  const b = linear(value & 0xff);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/**
 * Contrast of two colours, from 1 to 21. Returns NaN when either colour is not hex, so that a
 * `ratio < 4.5` warning check stays false for colours we cannot judge.
 */
export function contrastRatio(a: string, b: string): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  if (Number.isNaN(la) || Number.isNaN(lb)) return Number.NaN;
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}
