// The editor's public face. The editor component itself and its commands are
// heavy and load on first use: import them through `loadEditor` and
// `loadEditorCommands` (or `import('../editor/Editor')`), never statically.
export type { EditorProps } from './Editor';
export { FormatToolbar } from './FormatToolbar';
export type { FormatToolbarProps } from './FormatToolbar';
export { toolbarButtons } from './toolbarButtons';
export type { ToolbarCommand, ToolbarEntry } from './toolbarButtons';
export { loadEditorCommands, runFormatCommand } from './formatCommand';
export type { EditorCommands, FormatCommandContext } from './formatCommand';
// richText directly, not the markdown folder's face: the face carries the parser and the live
// preview, which would pull CodeMirror into every page that shows a picture or a formula.
export { classifyMedia, isLoadablePicture } from './markdown/richText';
export type { MediaEmbed } from './markdown/richText';
export { displayMathLine, inlineMathPattern, renderMath } from './markdown/richText';
export {
  applySpokenPunctuation,
  canDictate,
  insertDictation,
  speechRecognizer,
  spokenPunctuation,
  startDictation,
} from './dictation';
export type { DictationEnd } from './dictation';

/** The editor module (default export: the `Editor` component). */
export const loadEditor = () => import('./Editor');
