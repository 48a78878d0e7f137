/**
 * Where the writer's caret stands in the open chapter, and whether the keys go there, kept in the
 * page's session storage so that a page the desktop program opens again after its process ended
 * puts the caret back there. A fresh editor opens with its caret at the start, where a key typed
 * before the writer placed it goes in front of the chapter's heading; the reopened page must not do
 * that to a writer who was typing on, nor take into the chapter keys meant for another field.
 *
 * The engine keeps session storage outside the page's process, for as long as the window lives, so
 * it outlives the ended page; a restart or another window starts without it, as it should.
 */
export const WRITER_PLACE_KEY = 'quillborne:writer-place';

/** How long after the caret moved its place is written: a burst of keys gives one write. */
export const PLACE_KEEP_DELAY_MS = 250;

/** How many characters on each side of the caret are kept with its place, to find it again. */
export const PLACE_CONTEXT = 40;

export interface WriterPlace {
  book: string;
  chapter: string;
  /** The caret's offset in the chapter's text. */
  pos: number;
  /** The length of the chapter's text at that moment. */
  length: number;
  /** Up to `PLACE_CONTEXT` characters of the text just before the caret, and just after it. */
  before: string;
  after: string;
  /** Whether the chapter's editor had the keyboard: otherwise the writer's keys went elsewhere. */
  focused: boolean;
}

/** The place of the caret at `pos` in `doc`, the text of the given chapter's editor. */
export function placeIn(
  book: string,
  chapter: string,
  doc: { readonly length: number; sliceString(from: number, to: number): string },
  pos: number,
  focused: boolean,
): WriterPlace {
  return {
    book,
    chapter,
    pos,
    length: doc.length,
    before: doc.sliceString(Math.max(0, pos - PLACE_CONTEXT), pos),
    after: doc.sliceString(pos, Math.min(doc.length, pos + PLACE_CONTEXT)),
    focused,
  };
}

function isOffset(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0;
}

/** The kept place, or null when there is none or it is not one this page wrote. */
export function readWriterPlace(storage: Storage | null): WriterPlace | null {
  let text: string | null;
  try {
    text = storage?.getItem(WRITER_PLACE_KEY) ?? null;
  } catch {
    return null;
  }
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { book, chapter, pos, length, before, after, focused } = value as Record<string, unknown>;
  if (typeof book !== 'string' || typeof chapter !== 'string' || !isOffset(pos) || !isOffset(length))
    return null;
  if (typeof before !== 'string' || typeof after !== 'string' || typeof focused !== 'boolean') return null;
  if (pos > length || before.length > pos || after.length > length - pos) return null;
  return { book, chapter, pos, length, before, after, focused };
}

/**
 * The caret's place by one stretch of the kept text: where `needle` stands in `text` with the caret
 * `shift` characters into it, nearest to one of `near`, and how far from it; null when it is not
 * there. The nearest one is the first at or after, or the last before, one of those offsets.
 */
function placeBy(
  text: string,
  needle: string,
  shift: number,
  near: readonly number[],
): { at: number; off: number } | null {
  let best: { at: number; off: number } | null = null;
  for (const guess of near) {
    const from = Math.max(0, guess - shift);
    for (const found of [text.lastIndexOf(needle, from), text.indexOf(needle, from)]) {
      if (found < 0) continue;
      const at = found + shift;
      const off = Math.min(...near.map((other) => Math.abs(at - other)));
      if (!best || off < best.off) best = { at, off };
    }
  }
  return best;
}

/**
 * The writer's place in `text`, the chapter's text as stored, found by the text around the kept
 * place; null when it is not there. The ended page lost its last moments of keys, typed at the
 * caret, and its place was kept a moment after the caret moved: so the stored text and the kept
 * one may differ right at the caret, by keys on either side of it. The text after the caret then
 * still stands at its distance from the end, and the text before it where it was; the place is
 * the one nearest to those, by the text on both sides of the caret, or after it, or before it.
 */
export function findWriterPlace(
  kept: Pick<WriterPlace, 'pos' | 'length' | 'before' | 'after'>,
  text: string,
): number | null {
  const { pos, before, after } = kept;
  // The caret stood at the end: keys stored after its place was kept were typed there too.
  if (after === '') return text.length;
  const near = [pos, text.length - (kept.length - pos)];
  // In this order where two are as near: the text on both sides as it was; the text after the
  // caret, which keys stored after the place was kept, or lost before the ending, leave whole;
  // the text before it, when the writer deleted forward.
  const found = [
    placeBy(text, before + after, before.length, near),
    placeBy(text, after, 0, near),
    before === '' ? null : placeBy(text, before, before.length, near),
  ];
  let best: { at: number; off: number } | null = null;
  for (const place of found) if (place && (!best || place.off < best.off)) best = place;
  return best ? best.at : null;
}

/** How the first editor of a page opened again after an ending starts. */
export interface PlaceAfterEnding {
  /** The caret's offset; undefined where it opens as a chapter freshly opened does. */
  at: number | undefined;
  /**
   * Whether it takes the keyboard: only when the writer's keys went into this very chapter. Keys
   * meant for the search field or another chapter's editor never go into this one.
   */
  takeFocus: boolean;
  /**
   * Whether keys were lost at the caret: the text the ended page kept around it is not what the
   * stored text holds there. Only then is the word before the caret perhaps not the one the writer
   * is typing, and the first key typed on kept apart from it; a writer who stopped before the
   * ending lost nothing, and their first key goes in exactly where the caret stands.
   */
  keysLost: boolean;
}

/** Whether `text` holds, around `at`, just what the page kept around the caret. */
function keptAround(kept: Pick<WriterPlace, 'before' | 'after'>, text: string, at: number): boolean {
  return (
    text.slice(at - kept.before.length, at) === kept.before &&
    text.slice(at, at + kept.after.length) === kept.after
  );
}

/**
 * Where the caret goes in the first editor of a page opened again after an ending: where the
 * writer was, found in the stored text by the text around it, when the kept place names this
 * chapter; otherwise at the end of the text, where the writer most likely typed and never before a
 * heading. The editor takes the keys the writer goes on typing only when they were this chapter's,
 * and keeps the first apart from the word before only when keys were lost there.
 */
export function placeAfterEnding(
  kept: WriterPlace | null,
  bookId: string,
  chapterId: string,
  text: string,
): PlaceAfterEnding {
  // No place kept: the ended page's caret never moved, so no key of it can have been lost.
  if (!kept) return { at: text.length, takeFocus: true, keysLost: false };
  if (kept.book !== bookId || kept.chapter !== chapterId)
    return { at: undefined, takeFocus: false, keysLost: false };
  const at = findWriterPlace(kept, text);
  if (at === null) return { at: text.length, takeFocus: kept.focused, keysLost: true };
  return { at, takeFocus: kept.focused, keysLost: !keptAround(kept, text, at) };
}

export interface PlaceKeeper {
  /** The caret may have moved. Cheap: while a write is due it does nothing. */
  moved(): void;
  /** The keyboard's focus moved: the place, and where the keys go, is kept at once. */
  now(): void;
  /** Stops keeping; a place not yet written is dropped. */
  stop(): void;
}

/**
 * Keeps the place that `read` gives: at once on the first move after the place was written, and
 * once more a short while later, where the caret then stands; the moves in between only find the
 * timer armed. So the kept place never holds every key the ended page had while keys came after it
 * (its text around the caret then differs from the stored one: keys were lost there), and a burst
 * of keys writes twice. Refused storage keeps nothing.
 */
export function keepWriterPlace(
  storage: Storage | null,
  read: () => WriterPlace | null,
  delay = PLACE_KEEP_DELAY_MS,
): PlaceKeeper {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let written = '';
  const write = () => {
    timer = null;
    const place = read();
    if (!place || !storage) return;
    const text = JSON.stringify(place);
    if (text === written) return;
    try {
      storage.setItem(WRITER_PLACE_KEY, text);
      written = text;
    } catch {
      // Full or refused: a reopened page then puts the caret at the end of the text.
    }
  };
  return {
    moved() {
      if (timer !== null) return;
      write();
      timer = setTimeout(write, delay);
    },
    now() {
      if (timer !== null) clearTimeout(timer);
      write();
    },
    stop() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}

/** The page's session storage, or null where the page may not use it. */
export function sessionPlaceStorage(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

// The place the ended page left, held from the boot of the page opened again until its first editor
// takes it. `undefined`: this page was not opened again, or the place was taken.
let heldPlace: { kept: WriterPlace | null } | undefined;

/**
 * Called by the boot of a page opened again after an ending, before this page keeps any place of
 * its own: holds the place the ended page kept for the first editor.
 */
export function holdPlaceAfterEnding(storage: Storage | null = sessionPlaceStorage()): void {
  heldPlace = { kept: readWriterPlace(storage) };
}

/**
 * How the first editor of a page opened again after an ending starts, once; undefined for every
 * other editor, which opens as a chapter freshly opened does.
 */
export function takePlaceAfterEnding(
  bookId: string,
  chapterId: string,
  text: string,
): PlaceAfterEnding | undefined {
  if (!heldPlace) return undefined;
  const { kept } = heldPlace;
  heldPlace = undefined;
  return placeAfterEnding(kept, bookId, chapterId, text);
}

/**
 * A page opened again on the library page has no editor to put the place in: the first chapter the
 * writer opens there opens as any chapter freshly opened does.
 */
export function forgetPlaceAfterEnding(): void {
  heldPlace = undefined;
}
