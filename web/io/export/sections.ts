// Which items leave the program, and how a book is cut into export sections:
// parts, and chapters with their scenes folded in. Every writer (Markdown,
// HTML, PDF, DOCX, EPUB) works from these sections, so they agree on order,
// scene breaks and what a guide comment hides.
import { resolveBookLanguage, type BookLanguageCode } from '../../i18n';
import { isNoteOrPlan, isTrashed, stripGuideComments, type Book, type BookItem } from '../../store';

export type ExportFormat = 'md' | 'html' | 'pdf' | 'docx' | 'epub';

/** "book": the manuscript; "with": the manuscript, then the notes under a part; "notes": the notes only. */
export type ExportMode = 'book' | 'with' | 'notes';

/** One export section: a part heading, or a chapter with its scenes. */
export interface ExportSection {
  part: boolean;
  title: string;
  md: string;
}

export const SCENE_BREAK = '* * *';

/** An export is in the book's own writing language, else Turkish, whatever the interface speaks. */
export function exportLanguage(book: Book): BookLanguageCode {
  return resolveBookLanguage(book, 'tr');
}

/** A copy of the book holding the items the notes mode chooses. */
export function selectForExport(book: Book, mode: ExportMode, notesTitle = 'Notes'): Book {
  const notes = book.items.filter((item) => !isTrashed(item) && isNoteOrPlan(item));
  // Trashed manuscript items stay: `buildSections` skips them.
  const rest = book.items.filter((item) => !isNoteOrPlan(item));
  if (mode === 'notes') return { ...book, items: notes };
  if (mode === 'with' && notes.length > 0) {
    const notesPart: BookItem = {
      id: 'notes',
      kind: 'part',
      title: notesTitle,
      body: '',
      updated: 0,
      versions: [],
    };
    return { ...book, items: [...rest, notesPart, ...notes] };
  }
  return { ...book, items: rest };
}

/** At most one filled line, and every filled line a heading: a chapter that holds only its title. */
function isHeadingOnly(body: string): boolean {
  const filled = body.split('\n').filter((line) => line.trim() !== '');
  return filled.length <= 1 && filled.every((line) => line.startsWith('#'));
}

function sectionTitle(body: string): string {
  const first = body.split('\n').find((line) => line.trim() !== '');
  return first === undefined ? '' : first.replace(/^#+\s*/, '');
}

export function buildSections(book: Book): ExportSection[] {
  const sections: ExportSection[] = [];
  let scenes = 0;
  let headingOnly = false;
  for (const item of book.items) {
    if (isTrashed(item)) continue;
    if (item.kind === 'part') {
      sections.push({ part: true, title: item.title, md: `# ${item.title}` });
      scenes = 0;
      continue;
    }
    const previous = sections.at(-1);
    if (item.level === 2 && previous !== undefined && !previous.part) {
      // The first scene of a chapter that holds only its heading follows the
      // heading directly; every other scene opens with a scene break.
      const gap = scenes === 0 && headingOnly ? '\n\n' : `\n\n${SCENE_BREAK}\n\n`;
      previous.md = previous.md.trimEnd() + gap + stripGuideComments(item.body).trim();
      scenes += 1;
      continue;
    }
    // The stored body decides, guide comment included: a template chapter with
    // a guide under its heading is not heading-only.
    headingOnly = isHeadingOnly(item.body);
    scenes = 0;
    sections.push({ part: false, title: sectionTitle(item.body), md: stripGuideComments(item.body) });
  }
  return sections;
}
