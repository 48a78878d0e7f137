import type { ReactNode } from 'react';

/**
 * A writer's own name (a chapter's, a book's) inside a sentence of the interface. Kept apart from the
 * sentence's direction: in a right-to-left sentence, Latin names side by side otherwise join into one
 * left-to-right run and read in reverse order, and a name's own punctuation drifts to its other end.
 */
export function Name({ children }: { children: string }) {
  return <bdi>{children}</bdi>;
}

/** `text` with `name` drawn where `slot` stands in it (the text as it is when it has no `slot`). */
export function NamedText({ text, slot, name }: { text: string; slot: string; name: ReactNode }) {
  const at = text.indexOf(slot);
  if (at < 0) return text;
  return (
    <>
      {text.slice(0, at)}
      {name}
      {text.slice(at + slot.length)}
    </>
  );
}
