// The export module's entry, loaded by the publish panel on the first export
// together with marked and DOMPurify; the typesetter follows only when a
// section holds a formula.
import type { Book } from '../../store';
import { nextTask } from '../nextTask';
import { toDocxInSlices } from './docx';
import { downloadFile } from './downloadFile';
import { toEpub } from './epub';
import { exportFileName } from './exportSlug';
import { htmlDocument } from './htmlDocument';
import { toMarkdown } from './markdown';
import { printDocument } from './printDocument';
import { selectForExport, type ExportFormat, type ExportMode } from './sections';

const DOCX_TYPE = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const EPUB_TYPE = 'application/epub+zip';

/**
 * Writes one book as a file: settles once the file was handed to the download
 * (in the desktop window, once the shell saved it) or the print frame was set
 * up; rejects, with nothing downloaded, when a writer fails, and with
 * `DownloadNotSaved` when the shell could not save the file.
 */
export async function exportBook(
  book: Book,
  format: ExportFormat,
  mode: ExportMode = 'book',
  notesTitle = 'Notes',
): Promise<void> {
  // The first export evaluates this module and its libraries in the task that
  // calls here; the writing starts in a task of its own.
  await nextTask();
  const chosen = selectForExport(book, mode, notesTitle);
  const fileName = (extension: string) => exportFileName(chosen.title, extension);
  switch (format) {
    case 'md':
      await downloadFile(fileName('.md'), toMarkdown(chosen), 'text/markdown');
      return;
    case 'html':
      await downloadFile(fileName('.html'), await htmlDocument(chosen), 'text/html');
      return;
    case 'pdf':
      printDocument(await htmlDocument(chosen));
      return;
    case 'docx':
      await downloadFile(fileName('.docx'), await toDocxInSlices(chosen), DOCX_TYPE);
      return;
    case 'epub':
      await downloadFile(fileName('.epub'), await toEpub(chosen), EPUB_TYPE);
      return;
  }
}
