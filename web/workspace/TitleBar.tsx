import { ChevronLeft, Library, Maximize, PanelRight, Type } from 'lucide-react';
import type { ReactNode } from 'react';
import { message } from '../i18n';
import { displayTitle, type Book, type BookItem } from '../store';
import { dragRegionProps } from './dragRegion';

export interface TitleBarProps {
  lang: string;
  book: Book;
  chapter: BookItem;
  pinned: boolean;
  toolsShown: boolean;
  panelOpen: boolean;
  accountIcon: ReactNode;
  onLibrary(): void;
  onToggleSidebar(): void;
  onAccount(): void;
  onFullScreen(): void;
  onToggleTools(): void;
  onTogglePanel(): void;
}

/** The writing view's title bar; its empty parts drag the window inside the desktop shell. */
export function TitleBar(props: TitleBarProps) {
  const { lang, book, chapter } = props;
  const untitled = message(lang, 'untitled');
  const sidebarLabel = message(lang, 'sidebarToggle');
  return (
    <header className="titlebar" {...dragRegionProps}>
      <button
        type="button"
        className="title"
        title={`${message(lang, 'library')} (⌘⇧L)`}
        onClick={props.onLibrary}
      >
        <ChevronLeft className="title-back" />
        {book.title || untitled}
        <span className="title-chapter"> · {displayTitle(chapter, untitled)}</span>
      </button>
      <span className="spacer" {...dragRegionProps} />
      <button
        type="button"
        className="icon"
        title={`${sidebarLabel} (⌘\\)`}
        aria-label={sidebarLabel}
        aria-pressed={props.pinned}
        onClick={props.onToggleSidebar}
      >
        <Library />
      </button>
      <button
        type="button"
        className="icon"
        title={message(lang, 'account')}
        aria-label={message(lang, 'account')}
        onClick={props.onAccount}
      >
        {props.accountIcon}
      </button>
      <button
        type="button"
        className="icon"
        title={message(lang, 'fullscreen')}
        aria-label={message(lang, 'fullscreen')}
        onClick={props.onFullScreen}
      >
        <Maximize />
      </button>
      <button
        type="button"
        className="icon"
        title={message(lang, 'formatting')}
        aria-label={message(lang, 'formatting')}
        aria-pressed={props.toolsShown}
        onClick={props.onToggleTools}
      >
        <Type />
      </button>
      <button
        type="button"
        className="icon"
        title={message(lang, 'panelToggle')}
        aria-label={message(lang, 'panelToggle')}
        aria-pressed={props.panelOpen}
        onClick={props.onTogglePanel}
      >
        <PanelRight />
      </button>
    </header>
  );
}
