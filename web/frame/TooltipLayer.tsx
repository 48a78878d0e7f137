import { useEffect, useState } from 'react';

/** How long the pointer rests on a control before its tooltip shows. */
const HOVER_DELAY_MS = 500;

interface Tip {
  text: string;
  x: number;
  y: number;
  above: boolean;
}

/**
 * The controls' tooltips. The engine's own tooltip for a `title` outlives its control: it stayed on
 * screen after the control that opened the library or a dialog was gone, until the pointer moved.
 * So a control's `title` is taken over on first use (kept as `data-tip`) and shown here, and the tip
 * goes as soon as its control is pressed, removed from the page, scrolled, or a key is pressed.
 */
export function TooltipLayer() {
  const [tip, setTip] = useState<Tip | null>(null);

  useEffect(() => {
    let anchor: HTMLElement | null = null;
    let timer = 0;
    // A control that leaves the page takes its tip with it. Watched only while a control has the
    // tip, so that typing in the editor, which changes the page all the time, costs nothing here.
    const removal = new MutationObserver(() => {
      if (anchor && !anchor.isConnected) hide();
    });
    const hide = () => {
      window.clearTimeout(timer);
      removal.disconnect();
      anchor = null;
      setTip(null);
    };
    const place = (element: HTMLElement) => {
      if (anchor !== element || !element.isConnected) return;
      const box = element.getBoundingClientRect();
      const above = box.bottom + 40 > window.innerHeight;
      const x = Math.min(Math.max(box.left + box.width / 2, 60), window.innerWidth - 60);
      setTip({ text: element.dataset.tip ?? '', x, y: above ? box.top - 6 : box.bottom + 6, above });
    };
    const show = (element: HTMLElement, delay: number) => {
      if (anchor === element) return;
      window.clearTimeout(timer);
      setTip(null);
      anchor = element;
      removal.observe(document.body, { childList: true, subtree: true });
      timer = window.setTimeout(() => place(element), delay);
    };
    const onPointerOver = (event: PointerEvent) => {
      const element = tipOwner(event.target);
      if (element) show(element, HOVER_DELAY_MS);
      else if (anchor) hide();
    };
    const onFocusIn = (event: FocusEvent) => {
      const element = tipOwner(event.target);
      // Keyboard focus only: a press already hid the tip and should not bring it back.
      if (element && element.matches(':focus-visible')) show(element, 0);
    };
    const onFocusOut = (event: FocusEvent) => {
      if (event.target === anchor) hide();
    };
    document.addEventListener('pointerover', onPointerOver);
    document.addEventListener('pointerdown', hide, true);
    document.addEventListener('keydown', hide, true);
    document.addEventListener('scroll', hide, true);
    document.addEventListener('focusin', onFocusIn);
    document.addEventListener('focusout', onFocusOut);
    document.documentElement.addEventListener('pointerleave', hide);
    window.addEventListener('blur', hide);
    return () => {
      window.clearTimeout(timer);
      removal.disconnect();
      document.removeEventListener('pointerover', onPointerOver);
      document.removeEventListener('pointerdown', hide, true);
      document.removeEventListener('keydown', hide, true);
      document.removeEventListener('scroll', hide, true);
      document.removeEventListener('focusin', onFocusIn);
      document.removeEventListener('focusout', onFocusOut);
      document.documentElement.removeEventListener('pointerleave', hide);
      window.removeEventListener('blur', hide);
    };
  }, []);

  if (!tip) return null;
  return (
    <div
      className={tip.above ? 'tooltip above' : 'tooltip'}
      role="tooltip"
      dir="auto"
      style={{ left: tip.x, top: tip.y }}
    >
      {tip.text}
    </div>
  );
}

/**
 * The control with a tooltip at or around `target`. A `title` met for the first time moves to
 * `data-tip`, so the engine never shows its own tooltip for it; a control named only by its title
 * keeps that name.
 */
function tipOwner(target: EventTarget | null): HTMLElement | null {
  if (!(target instanceof Element)) return null;
  // Controls only: a frame's or a picture's title names it for assistive technology and stays.
  const element = target.closest<HTMLElement>(
    'button[title], a[title], select[title], [role="button"][title], [data-tip]',
  );
  if (!element) return null;
  const title = element.getAttribute('title');
  if (title !== null) {
    if (title === '') return null;
    element.dataset.tip = title;
    element.removeAttribute('title');
    if (!element.hasAttribute('aria-label') && !element.textContent?.trim())
      element.setAttribute('aria-label', title);
  }
  return element.dataset.tip ? element : null;
}
