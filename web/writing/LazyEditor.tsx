import { loadEditor, type EditorProps } from '../editor';
import { loadLibraryMerge } from '../store';
import { lazyPart } from '../frame';

// The editor and its parser are the heaviest part of the front end and the library page never needs
// them, so the module is fetched the first time a chapter opens, or as soon as the start knows that
// the stored library opens on one (`preloadEditor`). An empty host of the editor's class stands in
// while it loads, so the writing view keeps its layout; no Suspense boundary holds the chapter's text
// back once the module is there.
export const LazyEditor = lazyPart<EditorProps, Awaited<ReturnType<typeof loadEditor>>>(
  () => {
    // The editor shares the word merge's chunk with the two-page merge; fetched beside the editor
    // instead of after it, it adds no round trip before the chapter's first text. A failure here is
    // met again by the merge's own load.
    loadLibraryMerge().catch(() => undefined);
    return loadEditor();
  },
  (module) => module.default,
  () => <div className="editor-host" />,
);

/** Starts fetching the editor's module, once for the page's life; later calls share the first. */
export const preloadEditor = LazyEditor.preload;
