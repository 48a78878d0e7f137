// The writing view's public face: the view, its model and the editor's preload.
export { preloadEditor } from './LazyEditor';
export { WritingView } from './WritingView';
export type { PanelTab, WritingViewProps } from './WritingView';
export { openChapter } from './writingModel';
export { forgetPlaceAfterEnding, holdPlaceAfterEnding } from './writerPlace';
