// Not through the frame's face: this notice's chunk brings it, not the entry script.
import { Name, NamedText } from '../../frame/NamedText';
import { message } from '../../i18n';
import { displayTitle, isTrashed, useLibrary, type BookItem } from '../../store';
import { ChapterNotice, type NotedChapter } from './ChapterNotice';

export interface TrashedChapterNoticesProps<T extends NotedChapter> {
  lang: string;
  /** The noted chapters with their items; those no longer in the trash show nothing. */
  noted: { entry: T; item: BookItem }[];
  /** What happened, with `{chapter}` where the chapter's title goes. */
  text: string;
  dismiss(entry: T): void;
  /** After "Restore" took the chapter out of the trash. */
  onRestored?(itemId: string): void;
}

/**
 * One notice per noted chapter still in the trash, each with "Restore": a chapter that left the
 * contents by itself is only safe if the writer knows where it went.
 */
export function TrashedChapterNotices<T extends NotedChapter>({
  lang,
  noted,
  text,
  dismiss,
  onRestored,
}: TrashedChapterNoticesProps<T>) {
  const restoreItem = useLibrary((state) => state.restoreItem);
  return noted
    .filter(({ item }) => isTrashed(item))
    .map(({ entry, item }) => (
      <ChapterNotice
        key={item.id}
        lang={lang}
        text={
          <NamedText
            text={text}
            slot="{chapter}"
            name={<Name>{displayTitle(item, message(lang, 'untitled'))}</Name>}
          />
        }
        action={message(lang, 'untrash')}
        onAction={() => {
          dismiss(entry);
          restoreItem(item.id);
          onRestored?.(item.id);
        }}
        onClose={() => dismiss(entry)}
      />
    ));
}
