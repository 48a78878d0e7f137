import { lazy, Suspense } from 'react';
import { loadEditor, type EditorProps } from '../editor';

// The editor and its parser are the heaviest part of the front end and the library page never needs
// them, so the module is fetched the first time a chapter opens.
// A failed load that the reload rule took over resolves with nothing while the page reloads; staying
// pending keeps the empty host on screen instead of failing on a module that is not there.
const Editor = lazy(() => loadEditor().then((module) => module ?? new Promise<never>(() => undefined)));

/** The editor, with an empty host of the same class standing in while its module loads. */
export function LazyEditor(props: EditorProps) {
  return (
    <Suspense fallback={<div className="editor-host" />}>
      <Editor {...props} />
    </Suspense>
  );
}
