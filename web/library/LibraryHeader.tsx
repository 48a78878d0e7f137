import { Moon, Plus, Sun, Upload } from 'lucide-react';
import { importText } from '../io';
import { message } from '../i18n';
import { useLibrary } from '../store';
import { AccountIcon, accountButtonTitle, useUnsentAccountLines } from '../account';
import { LanguagePicker, nextTheme, IconButton } from '../frame';
import { libraryText } from './libraryTexts';
import { Wordmark } from './Wordmark';

export interface LibraryHeaderProps {
  lang: string;
  onNewBook(): void;
  onImport(): void;
  onAccount(): void;
}

export function LibraryHeader({ lang, onNewBook, onImport, onAccount }: LibraryHeaderProps) {
  const theme = useLibrary((state) => state.settings.theme);
  const sync = useLibrary((state) => state.sync);
  const account = useLibrary((state) => state.account);
  const unsent = useUnsentAccountLines(lang);
  const setSettings = useLibrary((state) => state.setSettings);
  const themeLabel = libraryText(lang).theme;
  return (
    <header className="workspace-header">
      <Wordmark height={31} />
      <button type="button" className="btn" onClick={onImport}>
        <Upload size={14} /> {importText(lang).button}
      </button>
      <span className="spacer" />
      <IconButton label={themeLabel} onClick={() => setSettings({ theme: nextTheme(theme) })}>
        {theme === 'dark' ? <Sun size={18} /> : <Moon size={18} />}
      </IconButton>
      <IconButton
        label={message(lang, 'account')}
        title={[accountButtonTitle(lang, account !== null ? sync.status : 'off'), ...unsent].join(' · ')}
        onClick={onAccount}
      >
        {/* Here the Drive status plays no part: only an account counts as signed in. */}
        <AccountIcon status={sync.status} signedIn={account !== null} />
      </IconButton>
      <LanguagePicker lang={lang} className="field langpick" />
      <button type="button" className="btn primary" data-focus-home onClick={onNewBook}>
        <Plus size={14} /> {message(lang, 'newBook')}
      </button>
    </header>
  );
}
