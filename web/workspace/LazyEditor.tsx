import { lazy, Suspense } from 'react';
import { loadEditor, type EditorProps } from '../editor';

// The editor and its parser are the heaviest part of the front end and the library page never needs
// them, so the module is fetched the first time a chapter opens.
const Editor = lazy(loadEditor);

/** The editor, with an empty host of the same class standing in while its module loads. */
export function LazyEditor(props: EditorProps) {
  return (
    <Suspense fallback={<div className="editor-host" />}>
      <Editor {...props} />
    </Suspense>
  );
}
