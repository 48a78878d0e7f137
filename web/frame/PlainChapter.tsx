import { htmlLangTag, message } from '../i18n';
import { useLibrary, type BookItem } from '../store';
import { frameText } from './frameTexts';

export interface PlainChapterProps {
  chapter: BookItem;
  lang: string;
  /** The book's writing language, for the text's own `lang`. */
  bookLang: string;
  onLibrary(): void;
}

/**
 * The chapter as plain text, where the editor failed on it. The writer can go on writing: every
 * change goes to the store like the editor's, so nothing typed here is lost.
 */
export function PlainChapter({ chapter, lang, bookLang, onLibrary }: PlainChapterProps) {
  const setBody = useLibrary((state) => state.setBody);
  const t = frameText(lang);
  return (
    <div className="editor-host editor-fallback">
      <div className="editor-fallback-note" role="alert">
        <p>{t.editorStopped}</p>
        <button type="button" className="btn" onClick={onLibrary}>
          {message(lang, 'library')}
        </button>
      </div>
      <textarea
        className="plain-chapter"
        value={chapter.body}
        lang={htmlLangTag(bookLang)}
        dir="auto"
        spellCheck
        aria-label={message(lang, 'startWriting')}
        onChange={(event) => setBody(chapter.id, event.target.value)}
      />
    </div>
  );
}
