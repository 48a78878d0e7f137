// Building a number format is far dearer than using one, and the status line formats on every
// keystroke.
const formats = new Map<string, Intl.NumberFormat | null>();

export function formatNumber(value: number, lang: string): string {
  let format = formats.get(lang);
  if (format === undefined) {
    try {
      format = new Intl.NumberFormat(lang);
    } catch {
      format = null;
    }
    formats.set(lang, format);
  }
  return format ? format.format(value) : String(value);
}
