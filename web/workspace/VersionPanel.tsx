import { RotateCcw, X } from 'lucide-react';
import type { ReactNode } from 'react';
import { message } from '../i18n';
import { useLibrary, type BookItem } from '../store';
import { shortDate } from './shortDate';

export interface VersionPanelProps {
  item: BookItem;
  lang: string;
  onClose(): void;
  /** Called after a restore, so the frame recreates the editor with the restored text. */
  onRestore(): void;
  /** The publish tab's content, shown below the versions until the tabbed panel takes over. */
  children?: ReactNode;
}

/**
 * The open chapter's versions with a restore button each: the part of the side panel the writing
 * loop needs, standing in until the full panel (publish, history, statistics, settings) takes over.
 */
export function VersionPanel({ item, lang, onClose, onRestore, children }: VersionPanelProps) {
  const restore = useLibrary((state) => state.restore);
  return (
    <aside className="panel" aria-label={message(lang, 'history')}>
      <div className="panel-head">
        <strong>{message(lang, 'history')}</strong>
        <button type="button" className="icon" aria-label={message(lang, 'close')} onClick={onClose}>
          <X />
        </button>
      </div>
      {item.versions.length === 0 ? (
        <p className="muted">{message(lang, 'noVersions')}</p>
      ) : (
        <ul className="versions">
          {item.versions.map((version, index) => (
            <li key={`${index}:${version.t}`} className="card">
              <span className="muted">
                {shortDate(version.t, lang)} {new Date(version.t).toLocaleTimeString(lang)}
              </span>
              <button
                type="button"
                className="btn"
                onClick={() => {
                  restore(item.id, version);
                  onRestore();
                }}
              >
                <RotateCcw size={14} /> {message(lang, 'restore')}
              </button>
            </li>
          ))}
        </ul>
      )}
      {children && <div className="pbody">{children}</div>}
    </aside>
  );
}
