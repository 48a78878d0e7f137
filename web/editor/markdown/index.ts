// The Markdown language and the live preview the editor is built from: parsing (with its limits and
// reuse across edits), its colouring of the visible text, line directions, list continuation, and
// the drawn bullets, boxes, media and math. It imports nothing else of the editor.
export { livePreview } from './livePreview';
export { contentAttributes, guideTagMarks, highlightStyle, markdownSupport } from './markdownSetup';
export { mediaPreview } from './mediaPreview';
export { visibleHighlighting } from './visibleHighlight';
