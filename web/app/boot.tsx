import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadLanguagePack } from '../i18n';
import { flushSaves, libraryStore, noteReopenedPage, storedOpenBook, writePendingNow } from '../store';
import { App } from './App';
import { holdPlaceAfterEnding, preloadEditor } from '../writing';
import { TooltipLayer } from '../frame';
import { OPENS_BOOK_KEY, readFlag } from './persistentFlag';
import { installReloadRule } from './reloadRule';
import { openedAgainAfterEnding } from './reopenedPage';
import { isDesktop, shellApi } from '../sync/account';

/**
 * Keeps the message pack of the interface language loaded: whenever the language changes (stored
 * setting, address parameter, the writer's menu) its pack is fetched and an empty state change makes
 * every screen render again with the new texts. A pack that fails to load leaves the fallback texts.
 */
export function followInterfaceLanguage(): () => void {
  return libraryStore.subscribe((state, previous) => {
    const lang = state.settings.lang;
    if (lang === previous.settings.lang) return;
    loadLanguagePack(lang).then(
      () => libraryStore.setState({}),
      () => undefined,
    );
  });
}

/**
 * A start that opens on a chapter fetches the editor while the library is read and the frame drawn,
 * instead of after both; a start on the library page leaves it for the first chapter opened. The
 * flag that the last page left says so at once; without it (a first start, refused storage) the
 * stored library's root record does, a database read later.
 */
export function fetchEditorForStart(): void {
  if (readFlag(OPENS_BOOK_KEY)) {
    void preloadEditor().catch(() => undefined);
    return;
  }
  void storedOpenBook().then((opens) => {
    if (opens) void preloadEditor().catch(() => undefined);
  });
}

/** The page's start: runs once per load, in this order. */
export async function boot(): Promise<void> {
  installReloadRule(flushSaves);
  fetchEditorForStart();
  // The store still holds its defaults here, so this is the system language's pack; the first
  // screen is then drawn in that language instead of flashing the fallback texts.
  try {
    await loadLanguagePack(libraryStore.getState().settings.lang);
  } catch {
    // The screens show the fallback texts.
  }
  followInterfaceLanguage();
  // The desktop shell's close waits on this: the one thing the page promises it.
  if (shellApi()) Object.defineProperty(window, '__QUILLBORNE_SAVED__', { value: writePendingNow });
  // Before the first screen: the writer is told on whichever screen the page opens.
  if (openedAgainAfterEnding(window, isDesktop())) {
    noteReopenedPage();
    holdPlaceAfterEnding();
  }
  if (shellApi() && navigator.userAgent.includes('Mac'))
    document.documentElement.classList.add('mac-desktop');
  const host = document.getElementById('root');
  if (!host) return;
  createRoot(host).render(
    <StrictMode>
      <App />
      <TooltipLayer />
    </StrictMode>,
  );
}
