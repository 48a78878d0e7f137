// The frame's public face: the pieces every screen shares (error screens, toast, tooltips, icon
// buttons, modal focus, window keys, themes, lazy parts, the storage notice). It imports no screen.
export { EmptyTrashButton } from './EmptyTrashButton';
export { ErrorBoundary } from './ErrorBoundary';
export { IconButton } from './IconButton';
export { LanguagePicker } from './LanguagePicker';
export { PlainChapter } from './PlainChapter';
export { ScreenError } from './ScreenError';
export { StorageNotice } from './storageNoticeGate';
export { Toast, useToast } from './Toast';
export { TooltipLayer } from './TooltipLayer';
export { dragRegionProps } from './dragRegion';
export { focusableIn, landFocus, neighbourControl } from './focusLanding';
export { formatNumber } from './formatNumber';
export { lazyPart } from './lazyPart';
export { dateLocale, shortDate } from './shortDate';
export { contrastRatio, nextTheme, themeOrder, themeSwatch } from './themes';
export type { ThemeId } from './themes';
export { useModalFocus } from './useModalFocus';
export { useWindowKeys } from './useWindowKeys';
export { waitingText } from './waitingTexts';
