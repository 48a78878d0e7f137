import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { balanceInlineTags } from './inlineTags';
import { prepareForExport } from './prepareForExport';

// Chapter text is outside input: whatever HTML it holds is sanitised, and only
// the video element with its controls is let through beyond the defaults.
const purifyOptions = { ADD_TAGS: ['video'], ADD_ATTR: ['controls'] };

/**
 * One section's Markdown as sanitised HTML, formulas filled in as MathML after
 * sanitising. `turn` runs between the steps and may hand the page back: the
 * first section of an export also loads the typesetter and runs marked and
 * the sanitiser for the first time, too much for one task on a slow machine.
 */
export async function sectionHtml(md: string, turn: () => Promise<void> = async () => {}): Promise<string> {
  const prepared = await prepareForExport(md);
  await turn();
  // Balanced before sanitising: the sanitiser's parser would otherwise reopen
  // an unclosed inline element around every block that follows it.
  const html = balanceInlineTags(marked.parse(prepared.md, { async: false }));
  await turn();
  return prepared.fill(DOMPurify.sanitize(html, purifyOptions));
}
