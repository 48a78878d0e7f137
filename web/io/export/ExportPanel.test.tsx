// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { uiLanguages } from '../../i18n';
import { NOTE_TITLE, PLAN_TITLE, libraryStore, type Book, type BookItem } from '../../store';
import { BoardNotice } from './BoardNotice';
import { DownloadNotSaved } from './downloadFile';
import { boardNoticeTexts } from './boardNoticeTexts';
import { ExportPanel } from './ExportPanel';
import { publishGuideUrls } from './publishLinks';
import { publishTexts } from './publishTexts';

const exportBook = vi.hoisted(() => vi.fn());
vi.mock('./exportBook', () => ({ exportBook }));

afterEach(cleanup);
beforeEach(() => {
  exportBook.mockReset();
});

const item = (body: string, extra: Partial<BookItem> = {}): BookItem => ({
  id: body,
  kind: 'chapter',
  title: '',
  body,
  updated: 0,
  versions: [],
  ...extra,
});

function openBook(items: BookItem[], uiLang = 'en'): Book {
  const book: Book = { id: 'b', title: 'T', author: 'A', created: 0, items, activeId: '' };
  act(() =>
    libraryStore.setState((state) => ({
      books: [book],
      activeBookId: 'b',
      settings: { ...state.settings, lang: uiLang },
    })),
  );
  return book;
}

const formatButtons = () => screen.getAllByRole('button').filter((button) => button.dataset.format);

describe('ExportPanel', () => {
  it.each([
    ['no notes', [item('# One')]],
    ['a note only in the trash', [item('# One'), item('# Idea', { title: NOTE_TITLE, trashed: 1 })]],
  ])('with %s shows no mode choice and exports the manuscript', async (_, items) => {
    const book = openBook(items);
    render(<ExportPanel lang="en" />);
    expect(screen.queryByRole('radiogroup')).toBeNull();
    exportBook.mockResolvedValue(undefined);
    fireEvent.click(screen.getByText('Download Markdown'));
    await waitFor(() => expect(exportBook).toHaveBeenCalledWith(book, 'md', 'book', 'Notes'));
  });

  it('offers the three modes when the book has notes and passes the chosen one with the notes title', async () => {
    const book = openBook([item('# One'), item('# Plan', { title: PLAN_TITLE })], 'tr');
    render(<ExportPanel lang="tr" />);
    const group = screen.getByRole('radiogroup', { name: 'Notlar' });
    const radios = screen.getAllByRole('radio');
    expect(radios.map((radio) => [radio.textContent, radio.getAttribute('aria-checked')])).toEqual([
      ['Yalnız kitap', 'true'],
      ['Kitap ve notlar', 'false'],
      ['Yalnız notlar', 'false'],
    ]);
    expect(group).toBeTruthy();
    fireEvent.click(radios[1]);
    expect(radios[1].className).toBe('on');
    exportBook.mockResolvedValue(undefined);
    fireEvent.click(screen.getByText('Word indir'));
    await waitFor(() => expect(exportBook).toHaveBeenCalledWith(book, 'docx', 'with', 'Notlar'));
  });

  // Held, not disabled: a button disabled under the focus would drop it on the page body.
  it('shows the four buttons in order, held while an export runs', async () => {
    openBook([item('# One')]);
    render(<ExportPanel lang="en" />);
    expect(formatButtons().map((button) => button.dataset.format)).toEqual(['docx', 'epub', 'pdf', 'md']);
    let finish = () => undefined as void;
    exportBook.mockImplementation(() => new Promise<void>((resolve) => (finish = resolve)));
    fireEvent.click(screen.getByText('Download Word'));
    await waitFor(() =>
      expect(formatButtons().every((button) => button.getAttribute('aria-disabled') === 'true')).toBe(true),
    );
    expect(formatButtons().some((button) => button.hasAttribute('disabled'))).toBe(false);
    fireEvent.click(screen.getByText('Download ePub'));
    expect(exportBook).toHaveBeenCalledTimes(1);
    act(() => finish());
    await waitFor(() =>
      expect(formatButtons().some((button) => button.hasAttribute('aria-disabled'))).toBe(false),
    );
  });

  it('shows the error after a failed export and clears it when the next one starts', async () => {
    openBook([item('# One')]);
    render(<ExportPanel lang="en" />);
    exportBook.mockRejectedValueOnce(new Error('cover'));
    fireEvent.click(screen.getByText('Download ePub'));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', publishTexts.en.error);
    let finish = () => undefined as void;
    exportBook.mockImplementation(() => new Promise<void>((resolve) => (finish = resolve)));
    fireEvent.click(screen.getByText('Download Markdown'));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    act(() => finish());
  });

  it.each([
    ['a file that could not be made', new Error('cover'), publishTexts.en.error],
    ['a file the desktop shell could not save', new DownloadNotSaved('kitap.md'), publishTexts.en.notSaved],
  ])('says which failed: %s', async (_, failure, text) => {
    openBook([item('# One')]);
    render(<ExportPanel lang="en" />);
    exportBook.mockRejectedValueOnce(failure);
    fireEvent.click(screen.getByText('Download Markdown'));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveProperty('textContent', text);
    expect(alert.className).toBe('failure');
    await waitFor(() =>
      expect(formatButtons().some((button) => button.hasAttribute('aria-disabled'))).toBe(false),
    );
  });

  it.each(uiLanguages.map(({ code }) => code))(
    'in %s, a download not saved is said as a failure, and the focus stays on the button pressed',
    async (lang) => {
      openBook([item('# One')], lang);
      render(<ExportPanel lang={lang} />);
      const pressed = formatButtons().find((button) => button.dataset.format === 'md')!;
      pressed.focus();
      exportBook.mockRejectedValueOnce(new DownloadNotSaved('kitap.md'));
      fireEvent.click(pressed);
      const alert = await screen.findByRole('alert');
      expect([alert.textContent, alert.className]).toEqual([publishTexts[lang].notSaved, 'failure']);
      await waitFor(() => expect(pressed.hasAttribute('aria-disabled')).toBe(false));
      expect(document.activeElement).toBe(pressed);
    },
  );

  it('shows nothing without an open book', () => {
    act(() => libraryStore.setState({ activeBookId: null }));
    const { container } = render(<ExportPanel lang="en" />);
    expect(container.innerHTML).toBe('');
  });
});

describe('publish texts', () => {
  it.each(uiLanguages.map((language) => language.code))(
    '%s carries every text and the right guide',
    (code) => {
      const texts = publishTexts[code];
      expect(Object.keys(texts).sort()).toEqual(Object.keys(publishTexts.en).sort());
      for (const text of Object.values(texts)) expect(text.trim()).not.toBe('');
      const turkish = code === 'tr' || code === 'ota' || code === 'ku';
      expect(texts.guideUrl).toBe(turkish ? publishGuideUrls.tr : publishGuideUrls.en);
    },
  );

  it.each([
    ['de', publishTexts.de.title, boardNoticeTexts.en.title],
    ['ku', publishTexts.ku.title, boardNoticeTexts.tr.title],
    ['ar', publishTexts.ar.title, boardNoticeTexts.en.title],
  ])('an interface in %s shows its panel texts and the matching notice', (code, panelTitle, noticeTitle) => {
    openBook([item('# One')], code);
    render(
      <>
        <ExportPanel lang={code} />
        <BoardNotice />
      </>,
    );
    const headings = screen.getAllByRole('heading').map((heading) => heading.textContent);
    expect(headings[0]).toBe(panelTitle);
    expect(headings.at(-1)).toBe(noticeTitle);
    for (const link of screen.getAllByRole('link')) {
      expect(link.getAttribute('target')).toBe('_blank');
      expect(link.getAttribute('rel')).toBe('noreferrer');
    }
  });
});
