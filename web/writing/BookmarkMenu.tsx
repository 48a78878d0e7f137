import { Bookmark, BookmarkCheck } from 'lucide-react';
import { message } from '../i18n';

export interface BookmarkMenuProps {
  lang: string;
  x: number;
  y: number;
  /** The book has a bookmark to go to. */
  hasMark: boolean;
  onSet(): void;
  onGo(): void;
  onClose(): void;
}

/** The editor's context menu: set the book's one bookmark here, or go to it. */
export function BookmarkMenu({ lang, x, y, hasMark, onSet, onGo, onClose }: BookmarkMenuProps) {
  return (
    <div className="ctx-menu" role="menu" style={{ left: x, top: y }} onMouseLeave={onClose}>
      <button type="button" role="menuitem" onClick={onSet}>
        <Bookmark size={15} /> {message(lang, 'bookmarkSet')}
      </button>
      {hasMark && (
        <button type="button" role="menuitem" onClick={onGo}>
          <BookmarkCheck size={15} /> {message(lang, 'bookmarkGo')}
        </button>
      )}
    </div>
  );
}
