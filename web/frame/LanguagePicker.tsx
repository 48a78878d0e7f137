import { message, uiLanguages } from '../i18n';
import { useLibrary } from '../store';

/**
 * The interface language, shown on the shelf and in the settings tab. Each language is named in
 * itself, so a writer who landed in a language they cannot read still finds their own.
 */
export function LanguagePicker({ lang, className }: { lang: string; className: string }) {
  const setSettings = useLibrary((state) => state.setSettings);
  return (
    <select
      className={className}
      aria-label={message(lang, 'language')}
      value={lang}
      onChange={(event) => setSettings({ lang: event.target.value })}
    >
      {uiLanguages.map((ui) => (
        <option key={ui.code} value={ui.code}>
          {ui.native}
        </option>
      ))}
    </select>
  );
}
