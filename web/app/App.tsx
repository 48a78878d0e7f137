import { useCallback, useEffect, useReducer, useRef, useState, type ReactNode } from 'react';
import { loadLanguagePack } from '../i18n';
import { activeBook, useLibrary, useStorageStatus } from '../store';
import { startAccountSync } from '../sync/account';
import { startDriveSync } from '../sync/drive';
import { ErrorBoundary, ScreenError, useWindowKeys, waitingText } from '../frame';
import { preloadLaterParts } from './laterParts';
import { AccountDialog, setAccountDialogOpen, useAccountDialogOpen } from '../account';
import { LibraryPage } from '../library';
import { OPENS_BOOK_KEY, readFlag, SIDEBAR_KEY, TOOLS_KEY, writeFlag } from './persistentFlag';
import { useRootAttributes } from './useRootAttributes';
import {
  WritingView,
  type PanelTab,
  type WritingViewProps,
  forgetPlaceAfterEnding,
  openChapter,
} from '../writing';

/** How long after the library is read the parts that no first screen draws are fetched. */
const LATER_PARTS_DELAY_MS = 1500;

/** The root: loading mark, library page or writing view, and the whole-window behaviours. */
export function App() {
  // Only what decides the frame: typing changes the open book on every key, and the frame must not
  // render again for it (the writing view below reads the book itself).
  const ready = useLibrary((state) => state.ready);
  const settings = useLibrary((state) => state.settings);
  const showsBook = useLibrary((state) => {
    const book = activeBook(state);
    return book !== undefined && openChapter(book) !== undefined;
  });
  const activeBookId = useLibrary((state) => state.activeBookId);
  const waiting = useStorageStatus((status) => status.waiting);
  const lang = settings.lang;
  // A message pack that arrives changes what `message` returns without changing anything the frame
  // selects from the store: draw the frame again once the pack of the current language is there.
  const [, packArrived] = useReducer((count: number) => count + 1, 0);
  useEffect(() => {
    let current = true;
    loadLanguagePack(lang).then(
      () => current && packArrived(),
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [lang]);
  const [pinned, setPinnedState] = useState(() => readFlag(SIDEBAR_KEY));
  const [toolsShown, setToolsState] = useState(() => readFlag(TOOLS_KEY));
  const [panel, setPanel] = useState<PanelTab | null>(null);
  const pinnedRef = useRef(pinned);
  // The books whose bookmark has been applied in this page load; never saved.
  const appliedMarks = useRef(new Set<string>()).current;

  const setPinned = useCallback((next: boolean) => {
    pinnedRef.current = next;
    setPinnedState(next);
    writeFlag(SIDEBAR_KEY, next);
  }, []);
  const setToolsShown = useCallback((next: boolean) => {
    setToolsState(next);
    writeFlag(TOOLS_KEY, next);
  }, []);

  // Strict mode mounts twice in development; the library must still be loaded only once.
  const initStarted = useRef(false);
  useEffect(() => {
    if (initStarted.current) return;
    initStarted.current = true;
    void useLibrary
      .getState()
      .init()
      .then(() => {
        // The account and Drive sync schedulers start here, once the stored library is in place,
        // so that neither ever sees the defaults in its stead.
        startAccountSync();
        void startDriveSync();
        // The dialogs and the side panel come after the first screen, not in its way.
        window.setTimeout(preloadLaterParts, LATER_PARTS_DELAY_MS);
      });
  }, []);

  // What the next start will most likely open on: it fetches the editor at once when this says a book.
  useEffect(() => {
    if (ready) writeFlag(OPENS_BOOK_KEY, showsBook);
    // The writer's place after an ending belongs to the chapter the page opens on, none other.
    if (ready && !showsBook) forgetPlaceAfterEnding();
  }, [ready, showsBook]);

  const accountOpen = useAccountDialogOpen();
  useRootAttributes(settings);
  useWindowKeys({
    library: () => useLibrary.getState().openBook(null),
    toggleSidebar: () => setPinned(!pinnedRef.current),
  });

  // Each screen fails on its own: the fallback keeps the way to the library open.
  const screen = (key: string, content: ReactNode) => (
    <ErrorBoundary resetKey={key} fallback={(retry) => <ScreenError lang={lang} retry={retry} />}>
      {content}
    </ErrorBoundary>
  );
  const view = !ready ? (
    // A start held up by another window's change of the database says so rather than show "…".
    <div className="loading">{waiting ? <p role="status">{waitingText(lang)}</p> : '…'}</div>
  ) : !showsBook ? (
    // A book whose open chapter is gone shows the shelf rather than a writing view with nothing in it.
    screen('library', <LibraryPage lang={lang} />)
  ) : (
    screen(
      `writing:${activeBookId ?? ''}`,
      <OpenBookView
        lang={lang}
        pinned={pinned}
        setPinned={setPinned}
        toolsShown={toolsShown}
        setToolsShown={setToolsShown}
        panel={panel}
        setPanel={setPanel}
        appliedMarks={appliedMarks}
      />,
    )
  );
  // The account dialog stays above the views: an owner switch passes through the loading mark.
  return (
    <>
      {view}
      {accountOpen &&
        screen('account', <AccountDialog lang={lang} onClose={() => setAccountDialogOpen(false)} />)}
    </>
  );
}

/** The writing view of the open book: the one part of the frame that follows every keystroke. */
function OpenBookView(props: Omit<WritingViewProps, 'book' | 'chapter'>) {
  const book = useLibrary(activeBook);
  const chapter = book && openChapter(book);
  if (!book || !chapter) return null;
  return <WritingView book={book} chapter={chapter} {...props} />;
}
