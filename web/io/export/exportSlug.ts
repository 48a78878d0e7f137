// Anything but a to z, digits and the Turkish letters becomes one hyphen, so a
// file name never carries a path separator, a quote or a control character.
const nonSlug = /[^a-z0-9\u0131\u011f\u00fc\u015f\u00f6\u00e7]+/gi;

/** The file-name stem of an export: "Şiir Kitabı" gives "şiir-kitabı"; a title with no usable letter gives "kitap". */
export function exportSlug(title: string): string {
  const stem = title.toLowerCase().replace(nonSlug, '-').replace(/^-/, '').replace(/-$/, '');
  return stem === '' ? 'kitap' : stem;
}
