import { loadEditor, type EditorProps } from '../editor';
import { lazyPart } from '../frame';

// The editor and its parser are the heaviest part of the front end and the library page never needs
// them, so the module is fetched the first time a chapter opens, or as soon as the start knows that
// the stored library opens on one (`preloadEditor`). An empty host of the editor's class stands in
// while it loads, so the writing view keeps its layout; no Suspense boundary holds the chapter's text
// back once the module is there.
export const LazyEditor = lazyPart<EditorProps, Awaited<ReturnType<typeof loadEditor>>>(
  () => loadEditor(),
  (module) => module.default,
  () => <div className="editor-host" />,
);

/** Starts fetching the editor's module, once for the page's life; later calls share the first. */
export const preloadEditor = LazyEditor.preload;
