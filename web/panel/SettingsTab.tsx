import { message } from '../i18n';
import { useLibrary } from '../store';
import { LanguagePicker, contrastRatio, themeOrder, themeSwatch } from '../frame';
import { libraryText } from '../library';
import { fontStep } from './panelModel';
import { settingsText } from './settingsTexts';

/** Theme, custom colours, interface language and font size; every choice is stored at once. */
export function SettingsTab({ lang }: { lang: string }) {
  const settings = useLibrary((state) => state.settings);
  const setSettings = useLibrary((state) => state.setSettings);
  const names = libraryText(lang).themes;
  const sizes = settingsText(lang);
  const { theme, customBg, customInk, fontSize } = settings;
  return (
    <>
      <h2>{message(lang, 'theme')}</h2>
      <div className="swatches" role="group" aria-label={message(lang, 'theme')}>
        {themeOrder.map((id) => {
          const colours = themeSwatch(id, settings);
          return (
            <button
              key={id}
              type="button"
              className={id === 'custom' ? 'swatch custom' : 'swatch'}
              style={{ background: colours.bg, color: colours.ink }}
              title={names[id]}
              aria-label={names[id]}
              aria-pressed={id === theme}
              onClick={() => setSettings({ theme: id })}
            >
              <span aria-hidden="true">Aa</span>
              <small aria-hidden="true">{names[id]}</small>
            </button>
          );
        })}
      </div>
      {theme === 'custom' && (
        <div className="colors">
          <label>
            {message(lang, 'bgColor')}
            <input
              id="c-bg"
              type="color"
              value={customBg}
              onChange={(event) => setSettings({ customBg: event.target.value })}
            />
          </label>
          <label>
            {message(lang, 'textColor')}
            <input
              id="c-ink"
              type="color"
              value={customInk}
              onChange={(event) => setSettings({ customInk: event.target.value })}
            />
          </label>
          {/* The pair is stored even when too close: the writer is warned, not stopped. */}
          {contrastRatio(customBg, customInk) < 4.5 && <p role="alert">{message(lang, 'lowContrast')}</p>}
        </div>
      )}
      <h2>{message(lang, 'language')}</h2>
      <LanguagePicker lang={lang} className="field" />
      <h2>{message(lang, 'fontSize')}</h2>
      <div className="seg">
        <button
          type="button"
          aria-label={sizes.smaller}
          title={sizes.smaller}
          onClick={() => setSettings({ fontSize: fontStep(fontSize, -1) })}
        >
          A−
        </button>
        <button type="button" disabled>
          {fontSize}
        </button>
        <button
          type="button"
          aria-label={sizes.larger}
          title={sizes.larger}
          onClick={() => setSettings({ fontSize: fontStep(fontSize, 1) })}
        >
          A+
        </button>
      </div>
    </>
  );
}
