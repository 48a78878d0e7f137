// The HTML file and the printed document. Both carry the book's language and
// direction, so a right-to-left book prints right to left, hyphenated and set
// in fonts for its own language.
import { htmlLangTag, isRtlBookLanguage } from '../../i18n';
import type { Book } from '../../store';
import { escapeXml } from './escapeXml';
import { pageTurns } from '../nextTask';
import { buildSections, exportLanguage } from './sections';
import { misnestedBlock } from './inlineTags';
import { sectionHtml } from './sectionHtml';
import { parseHtml } from './xhtml';

/** Every section starts a new printed page. */
export const exportCss =
  "body{font-family:Georgia,'Iowan Old Style',serif;line-height:1.7;max-width:40rem;margin:2rem auto;padding:0 1rem}h1,h2,h3{line-height:1.25}blockquote{border-left:3px solid #ccc;margin-left:0;padding-left:1rem;color:#555}section{break-before:page}";

export async function toHtmlBody(book: Book): Promise<string> {
  const parts = [`<h1>${escapeXml(book.title)}</h1>`];
  if (book.author !== '') parts.push(`<p><em>${escapeXml(book.author)}</em></p>`);
  // One section at a time, handing the page back between them, so a long book never blocks it.
  const turn = pageTurns();
  for (const section of buildSections(book)) {
    const html = await sectionHtml(section.md, turn);
    // A block inside an inline element is invalid HTML; such a file is reported, not handed over.
    if (misnestedBlock(parseHtml(html))) throw new Error(`structure: ${section.title}`);
    parts.push(`<section>${html}</section>`);
    await turn();
  }
  return parts.join('\n');
}

/** The whole HTML document of a book: the downloaded HTML file and the printed PDF alike. */
export async function htmlDocument(book: Book): Promise<string> {
  const lang = exportLanguage(book);
  const dir = isRtlBookLanguage(lang) ? 'rtl' : 'ltr';
  return (
    `<!doctype html>\n<html lang="${htmlLangTag(lang)}" dir="${dir}">\n<head>\n<meta charset="utf-8">\n` +
    `<title>${escapeXml(book.title)}</title>\n<style>${exportCss}</style>\n</head>\n` +
    `<body>\n${await toHtmlBody(book)}\n</body>\n</html>\n`
  );
}
