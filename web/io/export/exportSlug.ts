// Anything but a to z, digits and the Turkish letters becomes one hyphen, so a
// file name never carries a path separator, a quote or a control character.
const nonSlug = /[^a-z0-9\u0131\u011f\u00fc\u015f\u00f6\u00e7]+/gi;

/** The file-name stem of an export: "Şiir Kitabı" gives "şiir-kitabı"; a title with no usable letter gives "kitap". */
export function exportSlug(title: string): string {
  const stem = title.toLowerCase().replace(nonSlug, '-').replace(/^-/, '').replace(/-$/, '');
  return stem === '' ? 'kitap' : stem;
}

/**
 * The longest file name, in UTF-8 bytes, that the file systems a download folder lies on take; a
 * longer one is refused and the file is not saved. The letters the stem keeps take up to two bytes
 * each, so a long title passes the bound long before 255 letters.
 */
export const FILE_NAME_BYTES = 255;

const utf8 = new TextEncoder();
const bytesOf = (text: string) => utf8.encode(text).length;

/** The user-perceived characters of `text`, so that a cut never parts a letter from its marks. */
function characters(text: string): string[] {
  return typeof Intl.Segmenter === 'function'
    ? Array.from(
        new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text),
        (part) => part.segment,
      )
    : Array.from(text);
}

/**
 * `stem` + `extension` in at most `maxBytes` UTF-8 bytes: the stem is cut after a whole character
 * where it must be, and a hyphen the cut leaves at its end goes; the extension is kept whole.
 */
export function boundFileName(stem: string, extension: string, maxBytes = FILE_NAME_BYTES): string {
  if (bytesOf(stem) + bytesOf(extension) <= maxBytes) return stem + extension;
  let room = maxBytes - bytesOf(extension);
  let kept = '';
  for (const character of characters(stem)) {
    room -= bytesOf(character);
    if (room < 0) break;
    kept += character;
  }
  return kept.replace(/-+$/, '') + extension;
}

/** The file name of an export of the book titled `title`, e.g. ("Şiir Kitabı", ".md") gives "şiir-kitabı.md". */
export function exportFileName(title: string, extension: string): string {
  return boundFileName(exportSlug(title), extension);
}
