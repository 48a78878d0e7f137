// Markdown made ready for marked: formulas typeset to MathML behind
// placeholders (so marked and the sanitiser never see them), video files as
// video elements, and player pages as plain links to the page.
import { classifyMedia, inlineMathPattern, renderMath } from '../../editor';
import { escapeXml } from './escapeXml';

export interface PreparedExport {
  /** Markdown with math placeholders and video elements. */
  md: string;
  /** Puts the typeset formulas in place of their placeholders. */
  fill(html: string): string;
}

const displayMath = /\$\$([\s\S]+?)\$\$/g;
const mediaPicture = /!\[([^\]]*)\]\(\s*<?([^)\s>]+)>?\s*\)/g;
const placeholder = /@@QBMATH(\d+)@@/g;

/** Replaces the first occurrence of `find` at or after `from`; returns the text and where the search goes on. */
function replaceFirst(text: string, find: string, by: string, from: number): [string, number] {
  const at = text.indexOf(find, from);
  if (at < 0) return [text, from];
  return [text.slice(0, at) + by + text.slice(at + find.length), at + by.length];
}

export async function prepareForExport(md: string): Promise<PreparedExport> {
  const formulas: string[] = [];
  const hold = (value: string) => {
    formulas.push(value);
    return `@@QBMATH${formulas.length - 1}@@`;
  };
  // A formula the typesetter cannot take goes out as its source. The list
  // entries are put in after sanitising, so that source is escaped here:
  // '$<img src=x onerror=…>$' must stay text, and '$a<b$' must not break XHTML.
  const typeset = async (whole: string, tex: string, display: boolean) =>
    (await renderMath(tex, display, true)) ?? escapeXml(whole);

  let text = md;
  if (text.includes('$')) {
    // Matches are taken in order and replaced in order, so each one's
    // "first remaining occurrence" lies at or after the previous replacement.
    let from = 0;
    for (const match of [...text.matchAll(displayMath)]) {
      const value = await typeset(match[0], match[1].trim(), true);
      [text, from] = replaceFirst(text, match[0], hold(value), from);
    }
    from = 0;
    for (const match of [...text.matchAll(inlineMathPattern())]) {
      const value = await typeset(match[0], match[1], false);
      [text, from] = replaceFirst(text, match[0], hold(value), from);
    }
  }

  text = text.replace(mediaPicture, (whole, alt: string, src: string) => {
    const media = classifyMedia(src);
    if (media === null) return whole;
    if (media.kind === 'video') return `<video controls src="${src.replace(/"/g, '%22')}"></video>`;
    // A player frame would be dead on paper and in most readers: link the page itself.
    return `[${alt === '' ? src : alt}](${src})`;
  });

  return {
    md: text,
    fill: (html) => html.replace(placeholder, (_, index: string) => formulas[Number(index)] ?? ''),
  };
}
