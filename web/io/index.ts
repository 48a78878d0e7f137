// The public face of import and export. Both load their heavy code on first use: the export module
// (marked, DOMPurify, the writers) on the first export, reached through `loadExport`, and the publish
// panel through `loadPublishPanel`, never statically; the readers (ZIP and XML) on the first imported file.
export type { ExportFormat, ExportMode, ExportSection } from './export/sections';
export { IMPORT_ACCEPT } from './import/formats';
export { importText, importTexts } from './import/importTexts';
export type { ImportTexts } from './import/importTexts';
export type { ImportResult } from './import/readImportFile';

/** The export module, whose `exportBook` writes a book in one of the five formats. */
export const loadExport = () => import('./export/exportBook');
/**
 * The publish tab's export panel and editorial-board notice, with their texts. Reached only through
 * here: a static export from this face would put them, and every language's texts, in the entry script.
 */
export const loadPublishPanel = () => import('./publishPanel');
export type { ExportPanelProps } from './export/ExportPanel';
export type { PublishTexts } from './export/publishTexts';
export type { BoardNoticeTexts } from './export/boardNoticeTexts';

/** Reads a .md, .txt or .docx file into a new, opened book; rejects when the file is refused. */
export async function importBook(file: File): Promise<string> {
  const { importBook: run } = await import('./import/importBook');
  return run(file);
}
