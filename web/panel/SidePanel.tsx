import { Globe, RotateCcwClock, Settings, Target } from 'lucide-react';
import { useMemo, type ReactNode } from 'react';
import { message, type MessageKey } from '../i18n';
import type { Book, BookItem } from '../store';
import { useMessages } from '../contents/useMessages';
import { GoalTab } from './GoalTab';
import { IconButton } from '../frame';
import { PublishTab } from './PublishTab';
import { SettingsTab } from './SettingsTab';
import { VersionsTab } from './VersionsTab';

export type PanelTab = 'publish' | 'history' | 'stats' | 'settings';

export const panelTabs: readonly { id: PanelTab; icon: ReactNode; label: MessageKey }[] = [
  { id: 'publish', icon: <Globe />, label: 'publish' },
  { id: 'history', icon: <RotateCcwClock />, label: 'history' },
  { id: 'stats', icon: <Target />, label: 'stats' },
  { id: 'settings', icon: <Settings />, label: 'settings' },
];

const tabLabels = panelTabs.map((tab) => tab.label);

export interface SidePanelProps {
  kind: PanelTab;
  setKind(tab: PanelTab): void;
  /** The open chapter. */
  item: BookItem;
  /** The open book; only the goal tab, when shown, sums its words. */
  book: Book;
  lang: string;
  /** Called after a version was restored, so the frame recreates the editor with it. */
  onRestore(): void;
}

/** The panel at the end side of the writing view: publishing, versions, the goal and the settings. */
export function SidePanel({ kind, setKind, item, book, lang, onRestore }: SidePanelProps) {
  // The panel draws again with every keystroke in the open chapter; its tab buttons only when the
  // tab or a label changes (a message pack may arrive after the language was chosen).
  const labels = useMessages(lang, tabLabels);
  const tabs = useMemo(
    () => (
      <div className="tabs">
        {panelTabs.map((tab) => (
          <IconButton
            key={tab.id}
            label={labels[tab.label]}
            pressed={tab.id === kind}
            onClick={() => setKind(tab.id)}
          >
            {tab.icon}
          </IconButton>
        ))}
      </div>
    ),
    [kind, labels, setKind],
  );
  return (
    <aside className="panel" aria-label={message(lang, 'panelToggle')}>
      {tabs}
      <div className="pbody">
        {kind === 'publish' && <PublishTab lang={lang} />}
        {kind === 'history' && <VersionsTab item={item} lang={lang} onRestore={onRestore} />}
        {kind === 'stats' && <GoalTab item={item} book={book} lang={lang} />}
        {kind === 'settings' && <SettingsTab lang={lang} />}
      </div>
    </aside>
  );
}
