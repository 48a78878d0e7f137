/**
 * Where the writer's caret stands in the open chapter, kept in the page's session storage so that a
 * page the desktop program opens again after its process ended puts the caret back there. A fresh
 * editor opens with its caret at the start, where a key typed before the writer placed it goes in
 * front of the chapter's heading; the reopened page must not do that to a writer who was typing on.
 *
 * The engine keeps session storage outside the page's process, for as long as the window lives, so
 * it outlives the ended page; a restart or another window starts without it, as it should.
 */
export const WRITER_PLACE_KEY = 'quillborne:writer-place';

/** How long after the caret moved its place is written: a burst of keys gives one write. */
export const PLACE_KEEP_DELAY_MS = 250;

export interface WriterPlace {
  book: string;
  chapter: string;
  /** The caret's offset in the chapter's text. */
  pos: number;
  /** The length of the chapter's text at that moment, to tell whether the offset still fits it. */
  length: number;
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
  const { book, chapter, pos, length } = value as Record<string, unknown>;
  if (typeof book !== 'string' || typeof chapter !== 'string' || !isOffset(pos) || !isOffset(length))
    return null;
  if (pos > length) return null;
  return { book, chapter, pos, length };
}

/**
 * Where the caret goes in the first editor of a page opened again after an ending: where the writer
 * was, when the kept place names this chapter and the stored text is the one it was taken in (the
 * ended page may have lost its last keys, after which the offset would point into other words);
 * otherwise at the end of the text, where the writer most likely typed and never before a heading.
 */
export function placeAfterEnding(
  kept: WriterPlace | null,
  bookId: string,
  chapterId: string,
  text: string,
): number {
  if (kept && kept.book === bookId && kept.chapter === chapterId && kept.length === text.length)
    return kept.pos;
  return text.length;
}

export interface PlaceKeeper {
  /** The caret may have moved. Cheap: it only arms one timer when none is armed. */
  moved(): void;
  /** Stops keeping; a place not yet written is dropped. */
  stop(): void;
}

/**
 * Keeps the place that `read` gives, a short while after the caret moved: nothing is read or
 * written on the key's own path, and a burst of keys writes once. Refused storage keeps nothing.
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
      if (timer === null) timer = setTimeout(write, delay);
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
 * The caret's offset for the first editor of a page opened again after an ending, once; undefined
 * for every other editor, which opens as a chapter freshly opened does.
 */
export function takePlaceAfterEnding(bookId: string, chapterId: string, text: string): number | undefined {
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
