// The side panel's arithmetic, kept apart from its screens.

/** Filled share of the goal bar, in whole percent; never more than 100, and a goal below 1 counts as 1. */
export function goalPercent(words: number, goal: number): number {
  return Math.min(100, Math.round((words / Math.max(1, goal)) * 100));
}

/**
 * The goal a prompt answer sets, or null when the answer changes nothing: cancelled, empty, not a
 * number, zero or below. An accepted answer is rounded, so 0.4 is taken and stored as 0.
 */
export function goalFromAnswer(answer: string | null): number | null {
  if (answer === null || answer.trim() === '') return null;
  const value = Number(answer);
  if (!(value > 0)) return null;
  return Math.round(value);
}

/** Minutes to read at 230 words a minute, never less than one. */
export function readMinutes(words: number): number {
  return Math.max(1, Math.round(words / 230));
}

/** A version's preview: white space folded to single blanks, the first 140 characters, always "…". */
export function versionPreview(body: string): string {
  // Only the start of a long chapter is folded: widen the stretch until it yields 140 characters.
  for (let take = 1024; ; take *= 4) {
    const folded = body.slice(0, take).replace(/\s+/gu, ' ');
    if (folded.length > 140 || take >= body.length) return folded.slice(0, 140) + '…';
  }
}

export const FONT_MIN = 14;
export const FONT_MAX = 30;

export function fontStep(size: number, step: 1 | -1): number {
  return Math.min(FONT_MAX, Math.max(FONT_MIN, size + step));
}
