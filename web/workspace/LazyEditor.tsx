import { useEffect, useState, type ComponentType } from 'react';
import { loadEditor, type EditorProps } from '../editor';

type EditorComponent = ComponentType<EditorProps>;

// The editor and its parser are the heaviest part of the front end and the library page never needs
// them, so the module is fetched the first time a chapter opens, or as soon as the start knows that
// the stored library opens on one (`preloadEditor`).
let loaded: EditorComponent | undefined;
let loading: Promise<EditorComponent> | undefined;

/**
 * Starts fetching the editor's module, once for the page's life; later calls share the first. A
 * failed load that the reload rule took over resolves with nothing while the page reloads: it stays
 * pending, so the empty host stays on screen instead of failing on a module that is not there.
 */
export function preloadEditor(): Promise<EditorComponent> {
  loading ??= loadEditor().then((module) => {
    if (!module) return new Promise<never>(() => undefined);
    loaded = module.default;
    return loaded;
  });
  return loading;
}

/**
 * The editor, with an empty host of the same class standing in while its module loads. No Suspense
 * boundary: React holds back a boundary's content for up to 300 ms after its fallback showed, which
 * at start kept the chapter's text off screen long after the module had arrived. A module that is
 * already there renders the editor in the very first frame.
 */
export function LazyEditor(props: EditorProps) {
  const [Editor, setEditor] = useState<EditorComponent | undefined>(() => loaded);
  const [failure, setFailure] = useState<{ error: unknown } | undefined>();
  useEffect(() => {
    if (Editor) return;
    let current = true;
    preloadEditor().then(
      (component) => current && setEditor(() => component),
      (error: unknown) => current && setFailure({ error }),
    );
    return () => {
      current = false;
    };
  }, [Editor]);
  // A module that failed for good reaches the nearest error boundary, as a failed lazy load did.
  if (failure) throw failure.error;
  if (!Editor) return <div className="editor-host" />;
  return <Editor {...props} />;
}
