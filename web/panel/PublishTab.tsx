import { lazy, Suspense } from 'react';
import { loadPublishPanel } from '../io';

// Publishing comes through the export folder's public face, fetched the first time the tab opens.
const Publish = lazy(() =>
  loadPublishPanel().then((io) => ({
    default: ({ lang }: { lang: string }) => (
      <>
        <io.ExportPanel lang={lang} />
        <io.BoardNotice />
      </>
    ),
  })),
);

/** The publish tab: the export panel and the editorial-board notice. */
export function PublishTab({ lang }: { lang: string }) {
  return (
    <Suspense fallback={null}>
      <Publish lang={lang} />
    </Suspense>
  );
}
