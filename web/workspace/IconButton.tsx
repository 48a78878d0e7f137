import type { ReactNode } from 'react';

interface IconButtonProps {
  /** The accessible name; also the tooltip unless `title` says more (a shortcut, for instance). */
  label: string;
  title?: string;
  /** Set for buttons that switch something on and off. */
  pressed?: boolean;
  onClick?: () => void;
  children: ReactNode;
}

/** The frame's square icon button. */
export function IconButton({ label, title, pressed, onClick, children }: IconButtonProps) {
  return (
    <button
      type="button"
      className="icon"
      title={title ?? label}
      aria-label={label}
      aria-pressed={pressed}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
