import { message } from '../i18n';
import { useLibrary } from '../store';
import { frameText } from './frameTexts';

/** What stands in for a screen that failed: the way back to the library, and another try. */
export function ScreenError({ lang, retry }: { lang: string; retry(): void }) {
  const t = frameText(lang);
  return (
    <div className="screen-error" role="alert">
      <p>{t.screenStopped}</p>
      <div className="screen-error-acts">
        <button
          type="button"
          className="btn primary"
          onClick={() => {
            useLibrary.getState().openBook(null);
            retry();
          }}
        >
          {message(lang, 'library')}
        </button>
        <button type="button" className="btn" onClick={retry}>
          {t.tryAgain}
        </button>
      </div>
    </div>
  );
}
