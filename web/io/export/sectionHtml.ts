import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { prepareForExport } from './prepareForExport';

// Chapter text is outside input: whatever HTML it holds is sanitised, and only
// the video element with its controls is let through beyond the defaults.
const purifyOptions = { ADD_TAGS: ['video'], ADD_ATTR: ['controls'] };

/** One section's Markdown as sanitised HTML, formulas filled in as MathML after sanitising. */
export async function sectionHtml(md: string): Promise<string> {
  const prepared = await prepareForExport(md);
  const html = marked.parse(prepared.md, { async: false });
  return prepared.fill(DOMPurify.sanitize(html, purifyOptions));
}
