import type { EditorView } from '@codemirror/view';
import { Eye, Keyboard, Minimize } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import {
  FormatToolbar,
  canDictate,
  insertDictation,
  runFormatCommand,
  startDictation,
  type ToolbarCommand,
} from '../editor';
import { message, resolveBookLanguage } from '../i18n';
import { liveItems, useLibrary, type Book, type BookItem } from '../store';
import {
  setAccountDialogOpen,
  useAccountDialogOpen,
  AccountIcon,
  DesktopApprovalDialog,
  GuestBooksNotice,
  accountButtonTitle,
  useDriveStatus,
  writingAccountIcon,
  bookRemovedText,
} from '../account';
import { BookmarkMenu } from './BookmarkMenu';
import { BubbleToolbar } from './BubbleToolbar';
import { ChapterNav } from './ChapterNav';
import { ConflictGate, DriveTrashGate, ReplacedChapterGate } from './noticeGates';
import { DeferredContents } from '../contents';
import { IconButton, StorageNotice, Toast, useToast, ErrorBoundary, PlainChapter } from '../frame';
import { LazyEditor } from './LazyEditor';
import { SidePanel, type PanelTab } from '../panel';
import { StatusLine } from './StatusLine';
import { TitleBar } from './TitleBar';
import { useDictation } from './useDictation';
import { useFullScreen } from './useFullScreen';
import { editorDocId, isPeekZone, isWideWindow } from './writingModel';

const dictationApi = { canDictate, startDictation, insertDictation };

export type { PanelTab };

export interface WritingViewProps {
  book: Book;
  chapter: BookItem;
  lang: string;
  pinned: boolean;
  setPinned(pinned: boolean): void;
  toolsShown: boolean;
  setToolsShown(shown: boolean): void;
  panel: PanelTab | null;
  setPanel(tab: PanelTab | null): void;
  /**
   * Ids of the books whose bookmark was already applied in this page load; held by the root so that
   * leaving for the library and coming back does not apply it again.
   */
  appliedMarks: Set<string>;
}

interface ContextMenuState {
  x: number;
  y: number;
  pos: number;
}

/** The frame around the editor: bars, sidebar, editor, chapter arrows, status and side panel. */
export function WritingView(props: WritingViewProps) {
  const { book, chapter, lang, pinned, toolsShown, panel } = props;
  const settings = useLibrary((state) => state.settings);
  const remoteTick = useLibrary((state) => state.remoteTick);
  const sync = useLibrary((state) => state.sync);
  const account = useLibrary((state) => state.account);
  const { openBook, setActive, setBody, setSettings, patch } = useLibrary.getState();
  const drive = useDriveStatus();

  const { fullScreen, toggleFullScreen } = useFullScreen();
  const [reloads, setReloads] = useState(0);
  const [peek, setPeek] = useState(false);
  const [bubble, setBubble] = useState<{ x: number; y: number } | null>(null);
  const [toastText, toast] = useToast();
  const accountOpen = useAccountDialogOpen();
  const [menu, setMenu] = useState<ContextMenuState | null>(null);
  const viewRef = useRef<EditorView | null>(null);

  const { dictating, toggleDictation } = useDictation(dictationApi, book, lang, viewRef, toast);

  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      if (isPeekZone(event.clientX, event.clientY)) setPeek(true);
    };
    window.addEventListener('mousemove', onMove);
    return () => window.removeEventListener('mousemove', onMove);
  }, []);

  const onView = useCallback((view: EditorView | null) => {
    viewRef.current = view;
  }, []);
  const runCommand = useCallback(
    (cmd: ToolbarCommand) => void runFormatCommand(cmd, { view: () => viewRef.current, lang }),
    [lang],
  );
  const setPinned = props.setPinned;
  const onPick = useCallback(() => {
    setPeek(false);
    if (!isWideWindow()) setPinned(false);
  }, [setPinned]);
  const onRestore = useCallback(() => setReloads((n) => n + 1), []);
  // The open editor follows its chapter's text in the store at once, not at the next render: a key
  // typed before that render would otherwise hand back the older text over another page's words.
  const bookId = book.id;
  const chapterId = chapter.id;
  const follow = useCallback(
    (take: (text: string) => void) =>
      useLibrary.subscribe((state) => {
        const body = state.books
          .find((candidate) => candidate.id === bookId)
          ?.items.find((item) => item.id === chapterId)?.body;
        if (body !== undefined) take(body);
      }),
    [bookId, chapterId],
  );

  const docId = editorDocId(chapter.id, reloads, remoteTick);
  // The first time in a page load that a book's bookmarked chapter shows, the editor opens at the
  // bookmark. The position stays with this editor identity, so renders before the editor module has
  // loaded (or a second render in development) still hand it over.
  const markFor = useRef<{ docId: string; pos: number } | null>(null);
  // Once that editor is gone the position is spent: coming back to the chapter later opens it at its
  // start, even when the editor's identity reads the same again.
  if (markFor.current && markFor.current.docId !== docId) markFor.current = null;
  if (book.mark && book.mark.item === chapter.id && !props.appliedMarks.has(book.id)) {
    props.appliedMarks.add(book.id);
    markFor.current = { docId, pos: book.mark.pos };
  }
  const at = markFor.current?.docId === docId ? markFor.current.pos : undefined;

  const onContextMenu = (event: ReactMouseEvent) => {
    const view = viewRef.current;
    // Only the text itself has the bookmark menu; the margins keep the browser's own.
    if (!view || !(event.target instanceof Element) || !event.target.closest('.cm-content')) return;
    event.preventDefault();
    const pos = view.posAtCoords({ x: event.clientX, y: event.clientY }) ?? view.state.selection.main.head;
    setMenu({ x: event.clientX, y: event.clientY, pos });
  };
  const setMark = (pos: number) => {
    const bookId = book.id;
    const item = chapter.id;
    patch((state) => ({
      books: state.books.map((candidate) =>
        candidate.id === bookId ? { ...candidate, mark: { item, pos } } : candidate,
      ),
    }));
    setMenu(null);
    toast(message(lang, 'bookmarkSet'), 1800);
  };
  const goToMark = () => {
    setMenu(null);
    const mark = book.mark;
    // A bookmark whose chapter was trashed or purged is not followed; the open chapter stays.
    if (!mark || !liveItems(book).some((item) => item.id === mark.item && item.kind === 'chapter')) return;
    props.appliedMarks.delete(book.id);
    setActive(mark.item);
    setReloads((n) => n + 1);
  };

  const openVersions = (itemId: string) => {
    if (itemId !== chapter.id) setActive(itemId);
    props.setPanel('history');
  };

  const showSidebar = (pinned || peek) && !fullScreen;
  const bookLang = resolveBookLanguage(book, lang);
  const bookRemoved = account !== null && book.accountRemoved !== undefined;
  const icon = writingAccountIcon(sync.status, account !== null, drive, bookRemoved);
  const accountTitle =
    bookRemoved && icon.status !== 'syncing'
      ? message(lang, 'account') + ' · ' + bookRemovedText(lang)
      : accountButtonTitle(lang, icon.signedIn ? icon.status : 'off');
  const focusLabel = message(lang, 'focus');
  return (
    <div className={fullScreen ? 'app zen' : 'app'}>
      {!accountOpen && <DesktopApprovalDialog lang={lang} onSignIn={() => setAccountDialogOpen(true)} />}
      <TitleBar
        lang={lang}
        book={book}
        chapter={chapter}
        pinned={pinned}
        toolsShown={toolsShown}
        panelOpen={panel !== null}
        accountIcon={<AccountIcon {...icon} />}
        accountTitle={accountTitle}
        onLibrary={() => openBook(null)}
        onToggleSidebar={() => props.setPinned(!pinned)}
        onAccount={() => setAccountDialogOpen(true)}
        onFullScreen={toggleFullScreen}
        onToggleTools={() => props.setToolsShown(!toolsShown)}
        onTogglePanel={() => props.setPanel(panel ? null : 'publish')}
      />
      {toolsShown && (
        <FormatToolbar
          lang={lang}
          onCmd={runCommand}
          dictating={dictating}
          onDictate={toggleDictation}
          right={
            <>
              <IconButton
                label={focusLabel}
                pressed={settings.focus}
                keepFocus
                onClick={() => setSettings({ focus: !settings.focus })}
              >
                <Eye />
              </IconButton>
              <IconButton
                label={message(lang, 'typewriter')}
                pressed={settings.typewriter}
                keepFocus
                onClick={() => setSettings({ typewriter: !settings.typewriter })}
              >
                <Keyboard />
              </IconButton>
            </>
          }
        />
      )}
      {bubble && !toolsShown && <BubbleToolbar lang={lang} at={bubble} onCmd={runCommand} />}
      {/*
        However many notices come at once, they share one area that scrolls, so the editor keeps its
        room and every notice's buttons stay within reach of the pointer and the keyboard.
      */}
      <div className="notices">
        {/* The status line already reports a failed save here. */}
        <StorageNotice lang={lang} saveErrors={false} />
        <ConflictGate lang={lang} />
        <ReplacedChapterGate lang={lang} book={book} onOpenVersions={openVersions} />
        <GuestBooksNotice lang={lang} />
        <DriveTrashGate lang={lang} book={book} />
      </div>
      <div className="body">
        {showSidebar && (
          <div className={pinned ? 'sb-wrap' : 'sb-wrap peek'} onMouseLeave={() => setPeek(false)}>
            <DeferredContents book={book} lang={lang} onPick={onPick} />
          </div>
        )}
        <main onContextMenu={onContextMenu} onClick={() => setMenu(null)}>
          <ErrorBoundary
            resetKey={docId}
            fallback={() => (
              <PlainChapter
                chapter={chapter}
                lang={lang}
                bookLang={bookLang}
                onLibrary={() => openBook(null)}
              />
            )}
          >
            <LazyEditor
              docId={docId}
              at={at}
              value={chapter.body}
              focus={settings.focus || fullScreen}
              typewriter={settings.typewriter || fullScreen}
              hint={message(lang, 'startWriting')}
              bookLang={bookLang}
              onChange={(text, edit) => setBody(chapter.id, text, edit)}
              onSelect={setBubble}
              onView={onView}
              follow={follow}
            />
          </ErrorBoundary>
          {fullScreen && (
            <button
              type="button"
              className="zen-exit"
              title={message(lang, 'fullscreen')}
              aria-label={message(lang, 'fullscreen')}
              onClick={toggleFullScreen}
            >
              <Minimize />
            </button>
          )}
          <Toast text={toastText} />
          <ChapterNav lang={lang} book={book} chapter={chapter} onGo={setActive} />
          {menu && (
            <BookmarkMenu
              lang={lang}
              x={menu.x}
              y={menu.y}
              hasMark={book.mark !== undefined && book.mark !== null}
              onSet={() => setMark(menu.pos)}
              onGo={goToMark}
              onClose={() => setMenu(null)}
            />
          )}
          <StatusLine chapter={chapter} lang={lang} />
        </main>
        {panel && !fullScreen && (
          <SidePanel
            kind={panel}
            setKind={props.setPanel}
            item={chapter}
            book={book}
            lang={lang}
            onRestore={onRestore}
          />
        )}
      </div>
    </div>
  );
}
