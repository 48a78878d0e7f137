import { memo, useCallback } from 'react';
import { message } from '../i18n';
import { countWords, useLibrary, type BookItem, type Version } from '../store';
import { useMessages } from '../contents/useMessages';
import { versionPreview } from './panelModel';
import { dateLocale, formatNumber } from '../frame';

export interface VersionsTabProps {
  item: BookItem;
  lang: string;
  onRestore(): void;
}

/** The open chapter's versions, newest first, each with a restore button; labels are not shown. */
export function VersionsTab({ item, lang, onRestore }: VersionsTabProps) {
  const snapshot = useLibrary((state) => state.snapshot);
  const restore = useLibrary((state) => state.restore);
  const itemId = item.id;
  const texts = useMessages(lang, listTextKeys);
  // One callback per chapter: typing gives the chapter a new object but keeps its versions, so the
  // cards (memoised on their version) do not draw again.
  const restoreVersion = useCallback(
    (version: Version) => {
      restore(itemId, version);
      onRestore();
    },
    [itemId, restore, onRestore],
  );
  return (
    <>
      <h2>{message(lang, 'history')}</h2>
      <button type="button" className="btn" onClick={() => snapshot(itemId, 'manual')}>
        {message(lang, 'snapshot')}
      </button>
      <VersionList versions={item.versions} lang={lang} texts={texts} onRestore={restoreVersion} />
    </>
  );
}

/**
 * The cards. Typing gives the chapter a new object with the same versions, so a keystroke leaves the
 * list as it is; a new version draws its own card only.
 */
const listTextKeys = ['noVersions', 'words', 'restore'] as const;

const VersionList = memo(function VersionList(props: {
  versions: Version[];
  lang: string;
  /** Its texts apart from the language: a message pack may arrive after the language was chosen. */
  texts: Readonly<Record<(typeof listTextKeys)[number], string>>;
  onRestore(version: Version): void;
}) {
  const { versions, lang, onRestore } = props;
  const { words, restore } = props.texts;
  if (versions.length === 0) return <p className="muted">{props.texts.noVersions}</p>;
  return (
    <ul className="versions">
      {versions.map((version) => (
        <VersionCard
          key={versionKey(version)}
          version={version}
          lang={lang}
          words={words}
          restore={restore}
          onRestore={onRestore}
        />
      ))}
    </ul>
  );
});

// A new version goes in front of the list; keys by position would redraw every card when it does.
const versionKeys = new WeakMap<Version, number>();
let nextVersionKey = 0;

function versionKey(version: Version): number {
  let key = versionKeys.get(version);
  if (key === undefined) {
    key = nextVersionKey++;
    versionKeys.set(version, key);
  }
  return key;
}

const timeFormats = new Map<string, Intl.DateTimeFormat>();

/** A version's time in the interface language: day, short month, hour and minute. */
export function versionTime(time: number, lang: string): string {
  let format = timeFormats.get(lang);
  if (!format) {
    format = new Intl.DateTimeFormat(dateLocale(lang), {
      day: 'numeric',
      month: 'short',
      hour: '2-digit',
      minute: '2-digit',
    });
    timeFormats.set(lang, format);
  }
  return format.format(time);
}

const VersionCard = memo(function VersionCard(props: {
  version: Version;
  lang: string;
  words: string;
  restore: string;
  onRestore(version: Version): void;
}) {
  const { version, lang, words, restore, onRestore } = props;
  return (
    <li>
      <div>
        <span>{versionTime(version.t, lang)}</span>
        <span>
          {formatNumber(countWords(version.body), lang)} {words}
        </span>
      </div>
      {/* Each preview reads in its own direction: an English version on an Arabic page keeps its stops on the right. */}
      <p dir="auto">{versionPreview(version.body)}</p>
      <button type="button" className="btn" onClick={() => onRestore(version)}>
        {restore}
      </button>
    </li>
  );
});
