import { useEffect, useState, type KeyboardEvent, type RefObject } from 'react';
import { focusableIn, landFocus } from './focusLanding';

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
  useEffect(() => {
    const root = dialog.current;
    if (focusFirst && root) focusableIn(root)[0]?.focus();
    return () => {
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
