import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { focusableIn, landFocus } from './focusLanding';

/** The open dialogs' ways out, the newest last: keys that reach no element are the newest one's. */
const openDialogs: Array<{ root: RefObject<HTMLElement | null>; close: RefObject<() => void> }> = [];

/**
 * Keys pressed while the focus is on no element at all: the control that had it went away or was
 * disabled under it (the engine then drops the focus on the page body). A modal dialog is still
 * what the writer sees, so Escape closes it and Tab goes into it, instead of to the page behind it.
 */
function onStrayKey(event: globalThis.KeyboardEvent): void {
  const dialog = openDialogs.at(-1);
  const root = dialog?.root.current;
  const active = document.activeElement;
  if (!dialog || !root || (active && active !== document.body && active.isConnected)) return;
  if (event.key === 'Escape') {
    event.preventDefault();
    dialog.close.current();
  } else if (event.key === 'Tab') {
    event.preventDefault();
    const controls = focusableIn(root);
    (event.shiftKey ? controls.at(-1) : controls[0])?.focus();
  }
}

/**
 * A modal dialog's keyboard: on opening the focus moves in (to its first control, unless a field
 * takes it itself), Tab and Shift+Tab go round its controls without leaving it, Escape closes it,
 * and on closing the focus goes back to what opened it. Returns the dialog's key handler.
 */
export function useModalFocus(
  dialog: RefObject<HTMLElement | null>,
  onClose: () => void,
  focusFirst = true,
): (event: KeyboardEvent) => void {
  // Read while the dialog first renders: by the time effects run, a field of the dialog may have
  // taken the focus itself.
  const [opener] = useState(() =>
    document.activeElement instanceof HTMLElement ? document.activeElement : null,
  );
  const close = useRef(onClose);
  useEffect(() => {
    close.current = onClose;
  });
  useEffect(() => {
    const root = dialog.current;
    if (focusFirst && root) focusableIn(root)[0]?.focus();
    const entry = { root: dialog, close };
    openDialogs.push(entry);
    if (openDialogs.length === 1) document.addEventListener('keydown', onStrayKey);
    return () => {
      openDialogs.splice(openDialogs.indexOf(entry), 1);
      if (openDialogs.length === 0) document.removeEventListener('keydown', onStrayKey);
      if (opener?.isConnected) opener.focus();
      else landFocus();
    };
    // Runs once, for the dialog's whole life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
      return;
    }
    const root = dialog.current;
    if (event.key !== 'Tab' || !root) return;
    const controls = focusableIn(root);
    const first = controls[0];
    const last = controls[controls.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last?.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first?.focus();
    }
  };
}
