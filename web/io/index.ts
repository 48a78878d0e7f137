// The public face of import and export. The export module itself (marked,
// DOMPurify, the writers) is heavy and loads on the first export: reach it
// through `loadExport`, never statically.
export type { ExportFormat, ExportMode, ExportSection } from './export/sections';

/** The export module, whose `exportBook` writes a book in one of the five formats. */
export const loadExport = () => import('./export/exportBook');
