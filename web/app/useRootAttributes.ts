import { useEffect } from 'react';
import { isRtlUiLanguage } from '../i18n';
import type { Settings } from '../store';

/**
 * Writes the settings that the style sheet reads onto the root element. They apply on every view,
 * the library page included, so a theme switch there recolours the page at once.
 */
export function useRootAttributes(settings: Settings): void {
  const { theme, lang, fontSize, customBg, customInk } = settings;
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-theme', theme);
    // The code goes in unchanged ("ota" stays "ota"): the style sheet keys its fonts on it.
    root.setAttribute('lang', lang);
    root.setAttribute('dir', isRtlUiLanguage(lang) ? 'rtl' : 'ltr');
    root.style.setProperty('--doc-size', `${fontSize}px`);
    root.style.setProperty('--c-bg', customBg);
    root.style.setProperty('--c-ink', customInk);
  }, [theme, lang, fontSize, customBg, customInk]);
}
