import { useRef, useSyncExternalStore } from 'react';
import { loadedPackCount, message, onPackLoaded, type MessageKey } from '../i18n';

/**
 * Texts of the catalogue for memoised children, as one object that stays the same while every text
 * does. A message pack that arrives later changes the texts without changing the language, and a
 * child memoised on the language alone would keep the fallback texts; so would the component that
 * calls this when it is itself memoised, which is why it draws again whenever a pack arrives.
 */
export function useMessages<K extends MessageKey>(
  lang: string,
  keys: readonly K[],
): Readonly<Record<K, string>> {
  useSyncExternalStore(onPackLoaded, loadedPackCount);
  const next = Object.fromEntries(keys.map((key) => [key, message(lang, key)])) as Record<K, string>;
  const held = useRef(next);
  if (keys.some((key) => held.current[key] !== next[key])) held.current = next;
  return held.current;
}
