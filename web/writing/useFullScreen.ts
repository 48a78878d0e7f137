import { useCallback, useEffect, useState } from 'react';

/**
 * Full-screen writing mode. The flag follows the document's own full-screen events, so leaving by
 * the browser's key or the exit button restores the layout just as the title bar's button does.
 */
export function useFullScreen(): { fullScreen: boolean; toggleFullScreen(): void } {
  const [fullScreen, setFullScreen] = useState(() => document.fullscreenElement != null);

  useEffect(() => {
    const onChange = () => setFullScreen(document.fullscreenElement != null);
    document.addEventListener('fullscreenchange', onChange);
    return () => document.removeEventListener('fullscreenchange', onChange);
  }, []);

  const toggleFullScreen = useCallback(() => {
    // A refused request (no user gesture, an engine without the API) leaves the window as it is.
    const request = document.fullscreenElement
      ? document.exitFullscreen?.()
      : document.documentElement.requestFullscreen?.();
    request?.catch(() => undefined);
  }, []);

  return { fullScreen, toggleFullScreen };
}
