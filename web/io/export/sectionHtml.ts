import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { balanceInlineTags } from './inlineTags';
import { prepareForExport } from './prepareForExport';

// Chapter text is outside input: whatever HTML it holds is sanitised, and only
// the video element with its controls is let through beyond the defaults.
const purifyOptions = { ADD_TAGS: ['video'], ADD_ATTR: ['controls'] };

/** One section's Markdown as sanitised HTML, formulas filled in as MathML after sanitising. */
export async function sectionHtml(md: string): Promise<string> {
  const prepared = await prepareForExport(md);
  // Balanced before sanitising: the sanitiser's parser would otherwise reopen
  // an unclosed inline element around every block that follows it.
  const html = balanceInlineTags(marked.parse(prepared.md, { async: false }));
  return prepared.fill(DOMPurify.sanitize(html, purifyOptions));
}
