import { ChevronLeft, Library, Maximize, PanelRight, Type } from 'lucide-react';
import type { ReactNode } from 'react';
import { htmlLangTag, message, resolveBookLanguage } from '../i18n';
import { displayTitle, type Book, type BookItem } from '../store';
import { dragRegionProps, IconButton } from '../frame';

export interface TitleBarProps {
  lang: string;
  book: Book;
  chapter: BookItem;
  pinned: boolean;
  toolsShown: boolean;
  panelOpen: boolean;
  accountIcon: ReactNode;
  /** The account button's tooltip, with the sync status in words. */
  accountTitle?: string;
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
  const bookLang = htmlLangTag(resolveBookLanguage(book, lang));
  return (
    <header className="titlebar" {...dragRegionProps}>
      <button
        type="button"
        className="title"
        title={`${message(lang, 'library')} (⌘⇧L)`}
        onClick={props.onLibrary}
      >
        <ChevronLeft className="title-back" />
        <span className="title-book" lang={book.title ? bookLang : undefined} dir="auto">
          {book.title || untitled}
        </span>
        <span className="title-chapter">
          {' · '}
          <bdi lang={bookLang}>{displayTitle(chapter, untitled)}</bdi>
        </span>
      </button>
      <span className="spacer" {...dragRegionProps} />
      <IconButton
        label={sidebarLabel}
        title={`${sidebarLabel} (⌘\\)`}
        pressed={props.pinned}
        onClick={props.onToggleSidebar}
      >
        <Library />
      </IconButton>
      <IconButton label={message(lang, 'account')} title={props.accountTitle} onClick={props.onAccount}>
        {props.accountIcon}
      </IconButton>
      <IconButton label={message(lang, 'fullscreen')} onClick={props.onFullScreen}>
        <Maximize />
      </IconButton>
      <IconButton
        label={message(lang, 'formatting')}
        pressed={props.toolsShown}
        keepFocus
        onClick={props.onToggleTools}
      >
        <Type />
      </IconButton>
      <IconButton
        label={message(lang, 'panelToggle')}
        pressed={props.panelOpen}
        onClick={props.onTogglePanel}
      >
        <PanelRight />
      </IconButton>
    </header>
  );
}
