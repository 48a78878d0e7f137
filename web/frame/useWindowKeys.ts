import { useEffect, useRef } from 'react';

export interface WindowKeyActions {
  /** Ctrl/Cmd+Shift+L. */
  library(): void;
  /** Ctrl/Cmd+\. */
  toggleSidebar(): void;
}

/**
 * The keys that work in every view, and the typing mode: a printable key typed into the editor
 * marks the root `typing` (the style sheet fades the chrome away), any pointer movement brings the
 * chrome back.
 */
export function useWindowKeys(actions: WindowKeyActions): void {
  const latest = useRef(actions);
  useEffect(() => {
    latest.current = actions;
  });

  useEffect(() => {
    const root = document.documentElement;
    const onKeyDown = (event: KeyboardEvent) => {
      const mod = event.ctrlKey || event.metaKey;
      if (mod && event.shiftKey && event.key.toLowerCase() === 'l') {
        event.preventDefault();
        latest.current.library();
        return;
      }
      if (mod && event.key === '\\') {
        event.preventDefault();
        latest.current.toggleSidebar();
        return;
      }
      if (!mod && isPrintableKey(event.key) && isInsideEditor(event.target)) root.classList.add('typing');
    };
    const onPointerMove = () => root.classList.remove('typing');
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('mousemove', onPointerMove);
    window.addEventListener('pointermove', onPointerMove);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('mousemove', onPointerMove);
      window.removeEventListener('pointermove', onPointerMove);
      root.classList.remove('typing');
    };
  }, []);
}

/** One character (one code point), which is what a key that types something reports. */
export function isPrintableKey(key: string): boolean {
  return Array.from(key).length === 1;
}

function isInsideEditor(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.cm-editor') !== null;
}
