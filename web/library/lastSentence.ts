import { manuscriptItems, stripGuideComments, type Book } from '../store';

const EXCERPT_MAX = 110;
const EXCERPT_TAIL = 108;

/** Lines that are structure rather than prose: headings, quotes and list items. */
const NOT_PROSE = /^[#>*-]/;

/**
 * The excerpt a book card shows: the last sentence of the last prose line of the chapter written in
 * most recently. Guide comments are removed before the lines are read, so a fresh template book does
 * not show its writing hint (ending in "-->") as if the writer had written it.
 */
export function lastSentence(book: Book): string {
  let latest: { body: string; updated: number } | undefined;
  for (const item of manuscriptItems(book)) {
    if (item.kind !== 'chapter' || item.body.trim() === '') continue;
    if (!latest || item.updated > latest.updated) latest = item;
  }
  if (!latest) return '';

  const lines = stripGuideComments(latest.body)
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !NOT_PROSE.test(line));
  const line = lines.at(-1);
  if (!line) return '';

  const sentence =
    line
      .split(/(?<=[.!?…])\s+/u)
      .filter((piece) => piece !== '')
      .at(-1) ?? '';
  // Count code points, not UTF-16 units, so the cut never splits a character in two.
  const chars = Array.from(sentence);
  return chars.length > EXCERPT_MAX ? '…' + chars.slice(-EXCERPT_TAIL).join('') : sentence;
}
