import type { EditorView } from '@codemirror/view';
import { Eye, Keyboard, Minimize } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import {
  FormatToolbar,
  canDictate,
  insertDictation,
  runFormatCommand,
  startDictation,
  type ToolbarCommand,
} from '../editor';
import { message, resolveBookLanguage } from '../i18n';
import { BoardNotice, ExportPanel } from '../io';
import { useLibrary, type Book, type BookItem } from '../store';
import { AccountIcon } from './AccountIcon';
import { BubbleToolbar } from './BubbleToolbar';
import { ChapterList } from './ChapterList';
import { ChapterNav } from './ChapterNav';
import { LazyEditor } from './LazyEditor';
import { StatusLine } from './StatusLine';
import { TitleBar } from './TitleBar';
import { useDictation } from './useDictation';
import { useFullScreen } from './useFullScreen';
import { VersionPanel } from './VersionPanel';
import { editorDocId, isPeekZone, isWideWindow } from './writingModel';
import { IconButton } from './IconButton';

const dictationApi = { canDictate, startDictation, insertDictation };

export type PanelTab = 'publish' | 'history' | 'stats' | 'settings';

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
}

/** The frame around the editor: bars, sidebar, editor, chapter arrows, status and side panel. */
export function WritingView(props: WritingViewProps) {
  const { book, chapter, lang, pinned, toolsShown, panel } = props;
  const settings = useLibrary((state) => state.settings);
  const remoteTick = useLibrary((state) => state.remoteTick);
  const sync = useLibrary((state) => state.sync);
  const account = useLibrary((state) => state.account);
  const { openBook, setActive, setBody, setSettings } = useLibrary.getState();

  const { fullScreen, toggleFullScreen } = useFullScreen();
  const [reloads, setReloads] = useState(0);
  const [peek, setPeek] = useState(false);
  const [bubble, setBubble] = useState<{ x: number; y: number } | null>(null);
  const [toastText, setToastText] = useState('');
  const viewRef = useRef<EditorView | null>(null);

  // Toast timers are one-shot and never cancelled: the earliest pending one clears whatever shows.
  const toast = useCallback((text: string, ms: number) => {
    setToastText(text);
    window.setTimeout(() => setToastText(''), ms);
  }, []);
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
  const onPick = () => {
    setPeek(false);
    if (!isWideWindow()) props.setPinned(false);
  };

  const showSidebar = (pinned || peek) && !fullScreen;
  const focusLabel = message(lang, 'focus');
  return (
    <div className={fullScreen ? 'app zen' : 'app'}>
      <TitleBar
        lang={lang}
        book={book}
        chapter={chapter}
        pinned={pinned}
        toolsShown={toolsShown}
        panelOpen={panel !== null}
        accountIcon={<AccountIcon status={sync.status} signedIn={account !== null} />}
        onLibrary={() => openBook(null)}
        onToggleSidebar={() => props.setPinned(!pinned)}
        // The account dialog arrives with the account sign-in; until then the button only shows state.
        onAccount={() => undefined}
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
                onClick={() => setSettings({ focus: !settings.focus })}
              >
                <Eye />
              </IconButton>
              <IconButton
                label={message(lang, 'typewriter')}
                pressed={settings.typewriter}
                onClick={() => setSettings({ typewriter: !settings.typewriter })}
              >
                <Keyboard />
              </IconButton>
            </>
          }
        />
      )}
      {bubble && !toolsShown && <BubbleToolbar lang={lang} at={bubble} onCmd={runCommand} />}
      {/* The conflict banner of a book whose details or order clashed with another device goes here. */}
      <div className="body">
        {showSidebar && (
          <div className={pinned ? 'sb-wrap' : 'sb-wrap peek'} onMouseLeave={() => setPeek(false)}>
            <ChapterList book={book} lang={lang} onPick={onPick} onOpen={setActive} />
          </div>
        )}
        <main>
          <LazyEditor
            docId={editorDocId(chapter.id, reloads, remoteTick)}
            value={chapter.body}
            focus={settings.focus || fullScreen}
            typewriter={settings.typewriter || fullScreen}
            hint={message(lang, 'startWriting')}
            bookLang={resolveBookLanguage(book, lang)}
            onChange={(text) => setBody(chapter.id, text)}
            onSelect={setBubble}
            onView={onView}
          />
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
          {toastText && (
            <div className="toast" role="status">
              {toastText}
            </div>
          )}
          <ChapterNav lang={lang} book={book} chapter={chapter} onGo={setActive} />
          <StatusLine chapter={chapter} lang={lang} />
        </main>
        {panel && !fullScreen && (
          <VersionPanel
            item={chapter}
            lang={lang}
            onClose={() => props.setPanel(null)}
            onRestore={() => setReloads((n) => n + 1)}
          >
            <ExportPanel lang={lang} />
            <BoardNotice />
          </VersionPanel>
        )}
      </div>
    </div>
  );
}
