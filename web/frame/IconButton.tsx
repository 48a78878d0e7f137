import type { ReactNode } from 'react';

interface IconButtonProps {
  /** The accessible name; also the tooltip unless `title` says more (a shortcut, for instance). */
  label: string;
  title?: string;
  /** Set for buttons that switch something on and off. */
  pressed?: boolean;
  onClick?: () => void;
  /**
   * A mouse press leaves the keyboard focus where it was (the editor, for the writing view's
   * toggles), as the formatting buttons do; otherwise the next keystroke would go to the button.
   */
  keepFocus?: boolean;
  children: ReactNode;
}

/** The frame's square icon button. */
export function IconButton({ label, title, pressed, onClick, keepFocus, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className="icon"
      title={title ?? label}
      aria-label={label}
      aria-pressed={pressed}
      onMouseDown={keepFocus ? (event) => event.preventDefault() : undefined}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
