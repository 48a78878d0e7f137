import type { Book } from '../../store';
import { buildSections } from './sections';

/** The book as one Markdown file: formulas stay TeX, guide comments are gone, nothing else changes. */
export function toMarkdown(book: Book): string {
  let head = `# ${book.title}\n`;
  if (book.author !== '') head += `\n*${book.author}*\n`;
  const body = buildSections(book)
    .map((section) => section.md.trim())
    .join('\n\n');
  return `${head}\n${body}\n`;
}
