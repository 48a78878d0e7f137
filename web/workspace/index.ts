// The workspace's public face: the boot, the root component, the library page and its dialogs, the
// per-screen texts, the themes, and the desktop-shell probe other folders share.
export { boot, followInterfaceLanguage } from './boot';
export { App } from './App';
export type { PanelTab } from './SidePanel';
export { AccountIcon } from './AccountIcon';
export type { AccountIconProps } from './AccountIcon';
export { LibraryPage } from './LibraryPage';
export { BookCover, genreIcon } from './BookCover';
export { BookTrash } from './BookTrash';
export { EmptyTrashButton } from './EmptyTrashButton';
export { Wordmark } from './Wordmark';
export { lastSentence } from './lastSentence';
export { libraryText, libraryTexts } from './libraryTexts';
export type { LibraryTexts } from './libraryTexts';
export { shortDate } from './shortDate';
export { isWideWindow } from './writingModel';
export { DRAG_REGION_ATTRIBUTE, dragRegionProps } from './dragRegion';
export { RELOAD_KEY, reloadForFailedModule } from './reloadRule';
export * from './themes';
