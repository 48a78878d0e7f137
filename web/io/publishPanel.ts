// What the side panel's publish tab draws, as one module: no first screen shows it, so it stays out
// of the entry script and arrives when the tab first opens (or when the later parts are preloaded).
export { BoardNotice } from './export/BoardNotice';
export { ExportPanel } from './export/ExportPanel';
