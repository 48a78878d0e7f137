import type { EditorView } from '@codemirror/view';
import { Eye, Keyboard, Minimize } from 'lucide-react';
import {
  useCallback,
  useEffect,
  useReducer,
  useRef,
  useState,
  type FocusEvent as ReactFocusEvent,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import {
  FormatToolbar,
  canDictate,
  insertDictation,
  runFormatCommand,
  startDictation,
  type ToolbarCommand,
} from '../editor';
import { message, resolveBookLanguage } from '../i18n';
import { CONFLICT_TITLE, liveItems, useLibrary, type Book, type BookItem, type LibraryStore } from '../store';
import {
  setAccountDialogOpen,
  useAccountDialogOpen,
  AccountIcon,
  DesktopApprovalDialog,
  GuestBooksNotice,
  accountButtonTitle,
  useDriveStatus,
  useUnsentAccountLines,
  useUnsentDriveLines,
  writingAccountIcon,
  bookRemovedText,
} from '../account';
import { BookmarkMenu } from './BookmarkMenu';
import { BubbleToolbar } from './BubbleToolbar';
import { ChapterNav } from './ChapterNav';
import { ConflictGate, DriveTrashGate, ReplacedChapterGate, TrashedOpenGate } from './notices';
import { DeferredContents } from '../contents';
import { IconButton, StorageNotice, Toast, useToast, ErrorBoundary, PlainChapter } from '../frame';
import { LazyEditor } from './LazyEditor';
import { SidePanel, type PanelTab } from '../panel';
import { StatusLine } from './StatusLine';
import { TitleBar } from './TitleBar';
import { useDictation } from './useDictation';
import { useFullScreen } from './useFullScreen';
import { editorDocId, isPeekZone, isWideWindow } from './writingModel';
import { heldIsLive, holdAfter, withHeldBack, type HeldChapter } from './heldChapter';
import {
  keepWriterPlace,
  placeIn,
  sessionPlaceStorage,
  takePlaceAfterEnding,
  type PlaceKeeper,
} from './writerPlace';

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

/** Whether `item` is a conflict copy of the text that the chapter `shown` held before this change. */
function isCopyOfShown(item: BookItem, before: LibraryStore, bookId: string, shown: string): boolean {
  if (item.title !== CONFLICT_TITLE) return false;
  const was = before.books.find((candidate) => candidate.id === bookId)?.items.find((it) => it.id === shown);
  return was !== undefined && was.body === item.body;
}

/** How the writer turned away from a held chapter: a notice's button, a chapter picked, or another field. */
type TurnAway = 'notice' | 'pick' | 'elsewhere';

/** Whether the keys the writer types go into the running editor. */
function editorHasKeys(view: EditorView | null): boolean {
  return view !== null && view.contentDOM.contains(view.contentDOM.ownerDocument.activeElement);
}

/**
 * The frame's classes: full screen, and the pinned contents and the side panel, which float over the
 * notices in a narrow window unless the notices make room for them.
 */
function appClass(fullScreen: boolean, contents: boolean, panel: boolean): string {
  return ['app', fullScreen && 'zen', contents && 'contents-over', panel && 'panel-over']
    .filter(Boolean)
    .join(' ');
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
  const unsentLines = [...useUnsentAccountLines(lang), ...useUnsentDriveLines(lang)];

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
  // The caret's place is kept a moment after it moved, read from the editor then: nothing on the
  // key's path but arming a timer.
  const openIds = useRef({ book: book.id, chapter: chapter.id });
  const placeKeeper = useRef<PlaceKeeper | null>(null);
  useEffect(() => {
    const keeper = keepWriterPlace(sessionPlaceStorage(), () => {
      const view = viewRef.current;
      if (!view) return null;
      const { book, chapter } = openIds.current;
      const focused = view.contentDOM.contains(document.activeElement);
      return placeIn(book, chapter, view.state.doc, view.state.selection.main.head, focused);
    });
    placeKeeper.current = keeper;
    // Where the keys go is kept as soon as the focus moves (to the search field, to the editor of
    // the chapter or note just opened): a page that ends a moment later must not hand the keys the
    // writer types on to the chapter it opens on.
    const focusMoved = () => keeper.now();
    document.addEventListener('focusin', focusMoved);
    document.addEventListener('focusout', focusMoved);
    return () => {
      document.removeEventListener('focusin', focusMoved);
      document.removeEventListener('focusout', focusMoved);
      keeper.stop();
      placeKeeper.current = null;
    };
  }, []);
  // The editor reports here whenever its selection or text changed or it gained or lost focus.
  const onSelect = useCallback((at: { x: number; y: number } | null) => {
    setBubble(at);
    placeKeeper.current?.moved();
  }, []);
  const runCommand = useCallback(
    (cmd: ToolbarCommand) => void runFormatCommand(cmd, { view: () => viewRef.current, lang }),
    [lang],
  );
  const setPinned = props.setPinned;
  const onRestore = useCallback(() => setReloads((n) => n + 1), []);
  // The open editor follows its chapter's text in the store at once, not at the next render: a key
  // typed before that render would otherwise hand back the older text over another page's words.
  const bookId = book.id;
  // The chapter the running editor writes to: its own, or the conflict copy of its text that a
  // merge with another page's write opened in its place. The editor goes on in the copy as it is,
  // caret, keys in flight and undo included: the copy holds the very text it shows.
  const writesTo = useRef({ editorOf: chapter.id, item: chapter.id });
  // When the chapter the writer is typing in leaves the open ones from outside (another page moved
  // it to the trash or deleted it, or a sync did), the editor stays on it, keys in flight and all,
  // until the writer turns to something else: switched to the chapter opened in its stead, the view
  // cut the word being typed in two and dropped every key after it in silence.
  const hold = useRef<HeldChapter | null>(null);
  const seenBook = useRef(book);
  // How the writer turned away from the held chapter, set by the act and taken by the next render.
  const turnedAway = useRef<TurnAway | null>(null);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const turnAway = useCallback((how: TurnAway) => {
    if (hold.current === null) return;
    turnedAway.current = how;
    redraw();
  }, []);
  let wentAway = false;
  let turned: TurnAway | null = null;
  if (chapter.id !== writesTo.current.item || hold.current !== null) {
    turned = hold.current === null ? null : turnedAway.current;
    const step =
      turned !== null
        ? { held: null, wentAway: turned === 'elsewhere' }
        : holdAfter(
            hold.current,
            writesTo.current.item,
            chapter.id,
            book,
            seenBook.current,
            editorHasKeys(viewRef.current),
          );
    hold.current = step.held;
    if (step.held === null && chapter.id !== writesTo.current.item) {
      writesTo.current = { editorOf: chapter.id, item: chapter.id };
      wentAway = step.wentAway;
    } else if (turned !== 'notice') turned = null;
  }
  turnedAway.current = null;
  seenBook.current = book;
  const held = hold.current;
  // What the editor shows: the open chapter, or the one it holds.
  const shownChapter =
    held === null ? chapter : (book.items.find((item) => item.id === held.item) ?? held.last);
  // The place is the held chapter's while the editor stays on it: the caret stands in its text.
  openIds.current = { book: book.id, chapter: shownChapter.id };
  const editorOf = writesTo.current.editorOf;
  const follow = useCallback(
    (take: (text: string) => void) => {
      // What this editor writes to, kept with its own following: a render for another chapter
      // resets `writesTo` before this editor is gone.
      const own = { ...writesTo.current };
      return useLibrary.subscribe((state, before) => {
        const book = state.books.find((candidate) => candidate.id === bookId);
        const opened = book?.items.find((item) => item.id === book.activeId);
        if (opened && opened.id !== own.item && isCopyOfShown(opened, before, bookId, own.item)) {
          own.item = opened.id;
          if (writesTo.current.editorOf === own.editorOf) writesTo.current = { ...own };
        }
        const body = book?.items.find((item) => item.id === own.item)?.body;
        if (body !== undefined) take(body);
      });
    },
    [bookId],
  );
  const onPick = useCallback(() => {
    setPeek(false);
    if (!isWideWindow()) setPinned(false);
    turnAway('pick');
  }, [setPinned, turnAway]);
  // A sync's change raises the tick and so gives a fresh editor with the stored text, except while
  // the editor holds a chapter that left: that one follows its text in the store as it runs, and a
  // fresh editor would lose the writer's place and the keys in flight.
  const tickShown = useRef(remoteTick);
  const tickSeen = useRef(remoteTick);
  if (remoteTick !== tickSeen.current && held === null) tickShown.current = remoteTick;
  tickSeen.current = remoteTick;
  // Typing on in a held chapter that was deleted for good brings it back, as a change to an item
  // deleted elsewhere does in both merges; back among the live ones, it is opened again.
  const keepHeld = () => {
    const holding = hold.current;
    if (holding === null || holding.item !== writesTo.current.item) return;
    const now = useLibrary.getState().books.find((candidate) => candidate.id === bookId);
    if (now && !now.items.some((item) => item.id === holding.item)) {
      patch((state) => ({
        books: state.books.map((candidate) =>
          candidate.id === bookId ? withHeldBack(candidate, holding) : candidate,
        ),
      }));
    }
  };

  const docId = editorDocId(editorOf, reloads, tickShown.current);
  // The first time in a page load that a book's bookmarked chapter shows, the editor opens at the
  // bookmark. The position stays with this editor identity, so renders before the editor module has
  // loaded (or a second render in development) still hand it over. `ending` is set for the first
  // editor of a page opened again after an ending: whether it takes the keyboard, and `apart`
  // whether keys were lost at its caret, so that the first key is kept apart from the word before.
  const markFor = useRef<{
    docId: string;
    pos: number | undefined;
    ending?: boolean;
    apart?: boolean;
  } | null>(null);
  // Once that editor is gone the position is spent: coming back to the chapter later opens it at its
  // start, even when the editor's identity reads the same again.
  if (markFor.current && markFor.current.docId !== docId) markFor.current = null;
  // The first editor of a page opened again after its process ended goes back where the writer was,
  // not to the start, where keys still coming in would land before the chapter's heading; the
  // writer's place also stands in for the bookmark that a fresh page would apply. It takes the keys
  // only when they were this chapter's, and, where keys were lost at the caret, keeps the first
  // apart from the word before it, which is then not the one the writer is typing.
  const afterEnding = markFor.current ? undefined : takePlaceAfterEnding(book.id, chapter.id, chapter.body);
  const bookmark =
    book.mark && book.mark.item === chapter.id && !props.appliedMarks.has(book.id)
      ? book.mark.pos
      : undefined;
  if (afterEnding !== undefined) {
    props.appliedMarks.add(book.id);
    markFor.current = {
      docId,
      pos: afterEnding.at ?? bookmark,
      ending: afterEnding.takeFocus,
      apart: afterEnding.takeFocus && afterEnding.keysLost,
    };
  } else if (bookmark !== undefined) {
    props.appliedMarks.add(book.id);
    markFor.current = { docId, pos: bookmark };
  }
  // A chapter brought back from the trash by its notice opens where the writer's words end.
  const openAtEnd = useRef<string | null>(null);
  if (openAtEnd.current === chapter.id) {
    openAtEnd.current = null;
    markFor.current = { docId, pos: chapter.body.length };
  }
  if (turned === 'notice') markFor.current = { docId, pos: chapter.body.length };
  const opening = markFor.current?.docId === docId ? markFor.current : undefined;
  const at = opening?.pos;
  // When the open chapter changes because the one shown went away while the keys were not going
  // into it (the writer's own delete, a page in the background), the editor standing in for it
  // leaves the keys alone until the writer places the cursor. Taking them, it put the words the
  // writer was still typing at its very start, before its heading, in a chapter they never chose.
  const standIn = useRef<string | null>(null);
  if (wentAway) standIn.current = docId;
  // A notice's button ended the hold: the keys go on where the writer can see them, in the held
  // chapter where the caret was when "Restore" brought it back, else at the end of the one now shown.
  const refocus = useRef(false);
  if (turned === 'notice') refocus.current = true;
  useEffect(() => {
    if (held !== null && heldIsLive(held, book)) setActive(held.item);
    if (!refocus.current) return;
    refocus.current = false;
    viewRef.current?.focus();
  });
  const takeFocus = standIn.current !== docId && opening?.ending !== false;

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
    const item = shownChapter.id;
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

  const reopenRestored = (itemId: string) => {
    openAtEnd.current = itemId;
    setActive(itemId);
  };

  const openVersions = (itemId: string) => {
    if (itemId !== chapter.id) setActive(itemId);
    props.setPanel('history');
  };

  // A press on a notice's button ("Restore", "Close", "Got it") is the writer's answer to what they
  // were told; it ends the hold once the button has done its work.
  const onNoticeClick = (event: ReactMouseEvent) => {
    if (event.target instanceof Element && event.target.closest('button')) turnAway('notice');
  };
  // The writer went on in another field: the view follows to the chapter open now. Focus leaving
  // the window, or falling on no field, leaves the held chapter where it is.
  const onMainBlur = (event: ReactFocusEvent) => {
    const to = event.relatedTarget;
    if (!(to instanceof Element) || to.closest('.notices, .editor-host, .ctx-menu')) return;
    turnAway('elsewhere');
  };

  const showSidebar = (pinned || peek) && !fullScreen;
  const bookLang = resolveBookLanguage(book, lang);
  const bookRemoved = account !== null && book.accountRemoved !== undefined;
  const icon = writingAccountIcon(sync.status, account !== null, drive, bookRemoved);
  // A book that could not be sent is named under the status, through the passes that retry it.
  const accountTitle = [
    bookRemoved && icon.status !== 'syncing'
      ? message(lang, 'account') + ' · ' + bookRemovedText(lang)
      : accountButtonTitle(lang, icon.signedIn ? icon.status : 'off'),
    ...unsentLines,
  ].join(' · ');
  const focusLabel = message(lang, 'focus');
  return (
    <div className={appClass(fullScreen, showSidebar && pinned, panel !== null && !fullScreen)}>
      {!accountOpen && <DesktopApprovalDialog lang={lang} onSignIn={() => setAccountDialogOpen(true)} />}
      <TitleBar
        lang={lang}
        book={book}
        chapter={shownChapter}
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
      <div className="notices" onClick={onNoticeClick}>
        {/* The status line already reports a failed save here. */}
        <StorageNotice lang={lang} saveErrors={false} />
        <ConflictGate lang={lang} />
        <ReplacedChapterGate lang={lang} book={book} onOpenVersions={openVersions} />
        <GuestBooksNotice lang={lang} />
        <DriveTrashGate lang={lang} book={book} />
        <TrashedOpenGate lang={lang} book={book} onRestored={reopenRestored} />
      </div>
      <div className="body">
        {showSidebar && (
          <div className={pinned ? 'sb-wrap' : 'sb-wrap peek'} onMouseLeave={() => setPeek(false)}>
            <DeferredContents book={book} lang={lang} onPick={onPick} />
          </div>
        )}
        <main onContextMenu={onContextMenu} onClick={() => setMenu(null)} onBlur={onMainBlur}>
          <ErrorBoundary
            resetKey={docId}
            fallback={() => (
              <PlainChapter
                chapter={shownChapter}
                lang={lang}
                bookLang={bookLang}
                onLibrary={() => openBook(null)}
              />
            )}
          >
            <LazyEditor
              docId={docId}
              at={at}
              takeFocus={takeFocus}
              keyApart={opening?.apart === true}
              holdCaret={opening?.ending === true}
              value={chapter.body}
              focus={settings.focus || fullScreen}
              typewriter={settings.typewriter || fullScreen}
              hint={message(lang, 'startWriting')}
              bookLang={bookLang}
              onChange={(text, edit) => {
                if (hold.current !== null) keepHeld();
                setBody(writesTo.current.item, text, edit);
              }}
              onSelect={onSelect}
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
          <StatusLine chapter={shownChapter} lang={lang} />
        </main>
        {panel && !fullScreen && (
          <SidePanel
            kind={panel}
            setKind={props.setPanel}
            item={shownChapter}
            book={book}
            lang={lang}
            onRestore={onRestore}
          />
        )}
      </div>
    </div>
  );
}
