// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { uiLanguages, type UiLanguageCode } from '../i18n';
import { libraryStore, noteReopenedPage, useStorageStatus as storageStatus } from '../store';
import { conflictCopyTexts } from './conflictCopyTexts';
import { StorageNotice } from './StorageNotice';
import { storageTexts } from './storageTexts';

afterEach(() => {
  cleanup();
  act(() => storageStatus.setState({ reopened: false }));
});

it.each(['en', 'tr', 'ar', 'ja'] as const)(
  'tells the writer once, in %s, that the page was opened again',
  (lang) => {
    act(() => libraryStore.setState({ saveError: false }));
    act(() => noteReopenedPage());
    render(<StorageNotice lang={lang} />);
    expect(screen.getByRole('alert').textContent).toContain(storageTexts[lang].reopened);

    fireEvent.click(screen.getByRole('button', { name: storageTexts[lang].dismiss }));
    expect(screen.queryByRole('alert')).toBeNull();
  },
);

it('keeps the other notices when the writer has read the reopened one', async () => {
  act(() => {
    libraryStore.setState({ saveError: false });
    storageStatus.setState({ conflictCopies: [{ bookId: 'gone', itemId: 'gone' }] });
    noteReopenedPage();
  });
  render(<StorageNotice lang="en" />);
  const notice = screen.getByRole('alert');
  const [reopenedDismiss] = Array.from(notice.querySelectorAll('.reopened button'));
  fireEvent.click(reopenedDismiss as Element);
  expect(notice.textContent).not.toContain(storageTexts.en.reopened);
  await waitFor(() =>
    expect(notice.textContent).toContain(conflictCopyTexts.en.copies.one.split('{chapters}')[1]),
  );
  act(() => storageStatus.setState({ conflictCopies: [] }));
});

// What each language says of one chapter and of more, written here apart from the texts, so that a
// text that speaks of one chapter while naming several is caught. Arabic has a dual for two.
const numberMarks: Record<UiLanguageCode, { one: string; two?: string; other: string }> = {
  en: { one: 'The chapter holds', other: 'Each of these chapters holds' },
  tr: { one: 'bölümünde', other: 'bölümlerinde' },
  ota: { one: 'فصلنده', other: 'فصللرنده' },
  ku: { one: 'peyvên beşa', other: 'peyvên beşên' },
  de: { one: 'im Kapitel', other: 'in den Kapiteln' },
  fr: { one: 'du chapitre', other: 'des chapitres' },
  ru: { one: 'слова в главе', other: 'слова в главах' },
  ar: { one: 'في الفصل «', two: 'في الفصلين', other: 'في الفصول' },
  ja: { one: '章には', other: '章には' },
};

describe('the notice of conflict copies', () => {
  afterEach(() => act(() => storageStatus.setState({ conflictCopies: [] })));

  // Twenty-one is "one" to Russian counting and eleven a singular to Arabic counting; a list of
  // that many names still takes the plural.
  it.each(uiLanguages.flatMap((ui) => [1, 2, 3, 11, 21].map((count) => [ui.code, count] as const)))(
    'in %s, names %i chapters in agreement with their number',
    async (lang, count) => {
      const items = Array.from({ length: count }, (_, at) => ({
        id: `c${at}`,
        kind: 'chapter' as const,
        title: '',
        body: `# Chapter ${at + 1}\n`,
        updated: 0,
        versions: [],
      }));
      act(() => {
        libraryStore.setState({
          saveError: false,
          books: [{ id: 'b', title: 'B', author: '', created: 0, items, activeId: 'c0' }],
        });
        storageStatus.setState({ conflictCopies: items.map((item) => ({ bookId: 'b', itemId: item.id })) });
      });
      render(<StorageNotice lang={lang} />);
      const notice = screen.getByRole('alert');
      await waitFor(() => expect(notice.textContent).toContain(`Chapter ${count}`));
      const marks = numberMarks[lang];
      const form = count === 1 ? 'one' : count === 2 && marks.two ? 'two' : 'other';
      expect(notice.textContent).toContain(marks[form]);
      for (const other of ['one', 'two', 'other'] as const) {
        const mark = marks[other];
        if (other !== form && mark && mark !== marks[form]) expect(notice.textContent).not.toContain(mark);
      }
      for (let at = 1; at <= count; at++) expect(notice.textContent).toContain(`Chapter ${at}`);
    },
  );

  // In a right-to-left sentence, Latin names side by side would join into one run and read backwards.
  it.each(['ar', 'en'])(
    'in %s sets each name apart from the sentence, its quotation marks outside',
    async (lang) => {
      const items = ['Alpha', 'Bravo', 'Charlie'].map((name) => ({
        id: name,
        kind: 'chapter' as const,
        title: '',
        body: `# ${name}\n`,
        updated: 0,
        versions: [],
      }));
      act(() => {
        libraryStore.setState({
          saveError: false,
          books: [{ id: 'b', title: 'B', author: '', created: 0, items, activeId: 'Alpha' }],
        });
        storageStatus.setState({ conflictCopies: items.map((item) => ({ bookId: 'b', itemId: item.id })) });
      });
      render(<StorageNotice lang={lang} />);
      const notice = screen.getByRole('alert');
      await waitFor(() => expect(notice.textContent).toContain('Charlie'));
      expect([...notice.querySelectorAll('bdi')].map((name) => name.textContent)).toEqual([
        'Alpha',
        'Bravo',
        'Charlie',
      ]);
      const { quoted, separator } = conflictCopyTexts[lang as 'ar' | 'en'];
      expect(notice.textContent).toContain(
        ['Alpha', 'Bravo', 'Charlie'].map((name) => quoted.replace('{title}', name)).join(separator),
      );
    },
  );

  it('names a chapter that two merges copied once', async () => {
    const copy = { bookId: 'gone', itemId: 'gone' };
    act(() => storageStatus.setState({ conflictCopies: [copy, copy] }));
    render(<StorageNotice lang="en" />);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain(numberMarks.en.one));
  });
});
