import { nextTask, pageTurns } from '../nextTask';
import { documentElements, headingStyleIds, paragraphLines, unpackDocument } from './docxToMarkdown';
import { FILE_LIMIT, IMPORT_FORMATS } from './formats';

/** A file read for import: its title and its chapters' Markdown, in file order. */
export interface ImportResult {
  title: string;
  chunks: string[];
}

/** A line starting a first- or second-level heading begins a chapter; the heading stays in it. */
const CHAPTER_START = /(?=^#{1,2}\s+\S)/m;

/**
 * Text files are UTF-8; one with a UTF-16 byte-order mark (Windows Notepad's "Unicode") is read as
 * UTF-16. Anything else that is not valid text is refused rather than imported with replacement
 * characters in place of the writer's letters.
 */
function decodeText(bytes: Uint8Array): string {
  let encoding = 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) encoding = 'utf-16le';
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) encoding = 'utf-16be';
  try {
    return new TextDecoder(encoding, { fatal: true }).decode(bytes);
  } catch (error) {
    throw new Error('invalid_text', { cause: error });
  }
}

/** A Word document's Markdown, read in stages so that no single task holds the page for long. */
async function readDocx(bytes: Uint8Array): Promise<string> {
  const part = unpackDocument(bytes);
  await nextTask();
  const elements = await documentElements(part, nextTask);
  const headings = headingStyleIds(bytes);
  await nextTask();
  // A novel has thousands of paragraphs: they are read in slices, the page handed back between.
  const turn = pageTurns();
  const paragraphs: string[] = [];
  for (const line of paragraphLines(elements, headings)) {
    paragraphs.push(line);
    await turn();
  }
  return paragraphs.join('\n\n');
}

/** Reads a .md, .txt or .docx file into chapters. Rejects with an error code as the message. */
export async function readImportFile(file: File): Promise<ImportResult> {
  if (file.size > FILE_LIMIT) throw new Error('file_limit');
  const dot = file.name.lastIndexOf('.');
  const extension = file.name.slice(dot + 1).toLowerCase();
  if (!IMPORT_FORMATS.has(extension)) throw new Error('unsupported_format');

  const bytes = new Uint8Array(await file.arrayBuffer());
  const text = extension === 'docx' ? await readDocx(bytes) : decodeText(bytes);
  if (text.trim() === '') throw new Error('empty_document');

  const chunks = text
    .replace(/\r\n?/g, '\n')
    .split(CHAPTER_START)
    .filter((chunk) => chunk.trim() !== '');
  return { title: dot === -1 ? file.name : file.name.slice(0, dot), chunks };
}
