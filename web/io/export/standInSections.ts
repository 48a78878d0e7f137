// Minimal sections and page HTML for the DOCX and EPUB writers until the export
// module's own helpers are in place; same names and shapes as theirs.
import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { classifyMedia, renderMath } from '../../editor';
import { resolveBookLanguage, type BookLanguageCode } from '../../i18n';
import { stripGuideComments, type Book } from '../../store';

export interface ExportSection {
  part: boolean;
  title: string;
  md: string;
}

export function exportLanguage(book: Book): BookLanguageCode {
  return resolveBookLanguage(book, 'tr');
}

export function escapeXml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

export function buildSections(book: Book): ExportSection[] {
  const sections: ExportSection[] = [];
  let scenes = 0;
  let headingOnly = false;
  for (const item of book.items) {
    if (item.trashed) continue;
    if (item.kind === 'part') {
      sections.push({ part: true, title: item.title, md: '# ' + item.title });
      scenes = 0;
      continue;
    }
    const previous = sections[sections.length - 1];
    if (item.level === 2 && previous && !previous.part) {
      const brk = scenes === 0 && headingOnly ? '' : '* * *\n\n';
      previous.md = previous.md.trimEnd() + '\n\n' + brk + stripGuideComments(item.body).trim();
      scenes += 1;
      continue;
    }
    const filled = item.body.split('\n').filter((line) => line.trim() !== '');
    headingOnly = filled.length <= 1 && filled.every((line) => line.trimStart().startsWith('#'));
    scenes = 0;
    const first = filled[0] ?? '';
    sections.push({ part: false, title: first.replace(/^\s*#+\s*/, ''), md: stripGuideComments(item.body) });
  }
  return sections;
}

async function prepareForExport(md: string) {
  const formulas: string[] = [];
  const hold = (value: string) => `@@QBMATH${formulas.push(value) - 1}@@`;
  if (md.includes('$')) {
    for (const match of md.match(/\$\$([\s\S]+?)\$\$/g) ?? []) {
      const typeset = await renderMath(match.slice(2, -2).trim(), true, true);
      md = md.replace(match, () => hold(typeset ?? match));
    }
    for (const match of [...md.matchAll(/(?<![\\$])\$(?!\s)([^$\n]+?)(?<!\s)\$(?!\d)/g)]) {
      const typeset = await renderMath(match[1], false, true);
      md = md.replace(match[0], () => hold(typeset ?? match[0]));
    }
  }
  md = md.replace(/!\[([^\]]*)\]\(\s*<?([^)\s>]+)>?\s*\)/g, (whole, alt: string, src: string) => {
    const media = classifyMedia(src);
    if (!media) return whole;
    if (media.kind === 'video') return `<video controls src="${src.replace(/"/g, '%22')}"></video>`;
    return `[${alt || src}](${src})`;
  });
  return {
    md,
    fill: (html: string) => html.replace(/@@QBMATH(\d+)@@/g, (_, n: string) => formulas[Number(n)] ?? ''),
  };
}

export async function sectionHtml(md: string): Promise<string> {
  const prepared = await prepareForExport(md);
  const html = await marked.parse(prepared.md);
  const clean = DOMPurify.sanitize(html, { ADD_TAGS: ['video'], ADD_ATTR: ['controls'] });
  return prepared.fill(clean);
}
