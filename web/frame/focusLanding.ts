// Where the keyboard focus goes when the control that had it disappears: deleting a book, emptying
// a trash or closing a dialog removes the focused element, and the engine then drops the focus on
// the page body, from where the next Tab starts at the top of the page.

const focusable =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]):not([hidden]), ' +
  'select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The elements inside `root` that Tab reaches, in document order. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(focusable)].filter((element) => !element.closest('[hidden]'));
}

/** The screen's main control: the element marked `data-focus-home`, else the editor's text. */
function home(): HTMLElement | null {
  return (
    document.querySelector<HTMLElement>('[data-focus-home]') ??
    document.querySelector<HTMLElement>('.cm-content')
  );
}

/**
 * After the change that is about to happen has been drawn, focuses `preferred` (when it is still on
 * the page) or, when the focus was lost to the page body, the screen's main control.
 */
export function landFocus(preferred?: () => HTMLElement | null | undefined): void {
  window.setTimeout(() => {
    const wanted = preferred?.();
    if (wanted?.isConnected) {
      wanted.focus();
      return;
    }
    const active = document.activeElement;
    if (!active || active === document.body || !active.isConnected) home()?.focus();
  }, 0);
}

/**
 * The control of the neighbouring item (the next one, else the previous one) matching `control`,
 * taken before `item` goes away.
 */
export function neighbourControl(from: Element, item: string, control: string): HTMLElement | null {
  const own = from.closest(item);
  if (!own) return null;
  let next: Element | null = own.nextElementSibling;
  while (next && !next.matches(item)) next = next.nextElementSibling;
  let previous: Element | null = own.previousElementSibling;
  while (previous && !previous.matches(item)) previous = previous.previousElementSibling;
  return (next ?? previous)?.querySelector<HTMLElement>(control) ?? null;
}
