// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Settings } from '../store';
import { useRootAttributes } from './useRootAttributes';

afterEach(cleanup);

const base: Settings = {
  theme: 'sepia',
  lang: 'en',
  focus: false,
  typewriter: false,
  dailyGoal: 500,
  fontSize: 22,
  customBg: '#F4F0FF',
  customInk: '#1C1530',
};

function Probe({ settings }: { settings: Settings }) {
  useRootAttributes(settings);
  return null;
}

describe('useRootAttributes', () => {
  it.each([
    ['en', 'ltr'],
    ['ar', 'rtl'],
    // The code goes on unchanged, never as a browser tag such as "ota-Arab".
    ['ota', 'rtl'],
    ['ku', 'ltr'],
  ])('lang %s goes on the root as it is, direction %s', (lang, dir) => {
    render(<Probe settings={{ ...base, lang }} />);
    const root = document.documentElement;
    expect(root.getAttribute('lang')).toBe(lang);
    expect(root.getAttribute('dir')).toBe(dir);
  });

  it('writes the theme, the font size in pixels and the custom pair, and follows a change', () => {
    const { rerender } = render(<Probe settings={base} />);
    const root = document.documentElement;
    expect(root.getAttribute('data-theme')).toBe('sepia');
    expect(root.style.getPropertyValue('--doc-size')).toBe('22px');
    expect(root.style.getPropertyValue('--c-bg')).toBe('#F4F0FF');
    expect(root.style.getPropertyValue('--c-ink')).toBe('#1C1530');

    rerender(<Probe settings={{ ...base, theme: 'custom', fontSize: 18, customBg: '#ffffff' }} />);
    expect(root.getAttribute('data-theme')).toBe('custom');
    expect(root.style.getPropertyValue('--doc-size')).toBe('18px');
    expect(root.style.getPropertyValue('--c-bg')).toBe('#ffffff');
  });
});
