import { Fragment } from 'react';
import { message } from '../i18n';
import { dismissMergeNotice, displayTitle, useLibrary, type CopiedChapter } from '../store';
import { conflictCopyText } from './conflictCopyTexts';
import { Name, NamedText } from './NamedText';
import { storageText } from './storageTexts';

/**
 * The titles of the chapters that conflict copies were made of, each chapter once, as they now read.
 * Read as one string, so that the notice draws again when a title changes, not on every keystroke.
 * Two chapters of one title are named twice: the notice's number follows the chapters.
 */
function useCopiedTitles(copies: readonly CopiedChapter[], lang: string): string[] {
  const joined = useLibrary((state) => {
    const untitled = message(lang, 'untitled');
    const chapters = new Map(copies.map((copy) => [`${copy.bookId}\n${copy.itemId}`, copy]));
    const titles = [...chapters.values()].map((copy) => {
      const book = state.books.find((candidate) => candidate.id === copy.bookId);
      const item = book?.items.find((candidate) => candidate.id === copy.itemId);
      return item ? displayTitle(item, untitled) : untitled;
    });
    return titles.join('\n');
  });
  return joined === '' ? [] : joined.split('\n');
}

/** Which chapters another window changed the same words of, what each holds and where this window's text went. */
export function ConflictCopiesNote({ lang, copies }: { lang: string; copies: readonly CopiedChapter[] }) {
  const titles = useCopiedTitles(copies, lang);
  if (titles.length === 0) return null;
  const { text, quoted, separator } = conflictCopyText(lang, titles.length);
  const [before = '', after = ''] = quoted.split('{title}');
  // Each name on its own: the quotation marks and separators belong to the sentence around them.
  const list = titles.map((title, at) => (
    <Fragment key={at}>
      {at > 0 && separator}
      {before}
      <Name>{title}</Name>
      {after}
    </Fragment>
  ));
  return (
    <p>
      <NamedText text={text} slot="{chapters}" name={list} />{' '}
      <button type="button" className="btn" onClick={dismissMergeNotice}>
        {storageText(lang).dismiss}
      </button>
    </p>
  );
}
