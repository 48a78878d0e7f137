// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { StateEffect, StateField } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '../editor/Editor';
import { libraryStore, type Book } from '../store';
import { ErrorBoundary } from './ErrorBoundary';
import { PlainChapter } from './PlainChapter';
import { ScreenError } from './ScreenError';

const book: Book = {
  id: 'b',
  title: 'Book',
  author: '',
  created: 0,
  activeId: 'c',
  items: [{ id: 'c', kind: 'chapter', title: '', body: 'First line.', updated: 0, versions: [] }],
};
const body = () => libraryStore.getState().books[0]?.items[0]?.body;

beforeEach(() => {
  libraryStore.setState({ books: [book], activeBookId: 'b', saving: false, saveError: false });
  // The boundary reports what it caught; the report is expected here.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Writing({ onView }: { onView(view: EditorView | null): void }) {
  const chapter = libraryStore((state) => state.books[0]!.items[0]!);
  return (
    <ErrorBoundary
      resetKey="c:0:0"
      fallback={() => <PlainChapter chapter={chapter} lang="en" bookLang="en" onLibrary={() => undefined} />}
    >
      <Editor
        docId="c:0:0"
        value={chapter.body}
        focus={false}
        typewriter={false}
        hint=""
        bookLang="en"
        onChange={(text) => libraryStore.getState().setBody('c', text)}
        onView={onView}
      />
    </ErrorBoundary>
  );
}

describe('a failure inside the editor', () => {
  it('keeps the input that failed, saves it, and leaves the chapter as plain text to write on', () => {
    let view: EditorView | null = null;
    render(<Writing onView={(next) => (view = next ?? view)} />);
    expect(view).not.toBeNull();
    // A part of the editor that fails on the pasted text, as the parser once did on deep nesting.
    const fragile = StateField.define({
      create: () => 0,
      update: (value, tr) => {
        if (tr.newDoc.toString().includes('PASTE')) throw new RangeError('Maximum call stack size exceeded');
        return value;
      },
    });
    act(() => view!.dispatch({ effects: StateEffect.appendConfig.of(fragile) }));
    act(() => view!.dispatch({ changes: { from: 11, insert: ' PASTE' } }));

    expect(body()).toBe('First line. PASTE');
    expect(libraryStore.getState().saving).toBe(true);
    const plain = screen.getByRole<HTMLTextAreaElement>('textbox');
    expect(plain.value).toBe('First line. PASTE');
    expect(screen.getByRole('alert').textContent).toMatch(/plain text/);
    fireEvent.change(plain, { target: { value: 'First line. PASTE and more' } });
    expect(body()).toBe('First line. PASTE and more');
  });
});

describe('a screen that fails', () => {
  function Broken(): never {
    throw new Error('broken screen');
  }

  it('offers the library page in its place', () => {
    const { rerender } = render(
      <ErrorBoundary resetKey="writing:b" fallback={(retry) => <ScreenError lang="en" retry={retry} />}>
        <Broken />
      </ErrorBoundary>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Library' }));
    expect(libraryStore.getState().activeBookId).toBeNull();
    // The library screen gets a fresh start under its own key.
    rerender(
      <ErrorBoundary resetKey="library" fallback={(retry) => <ScreenError lang="en" retry={retry} />}>
        <p>shelf</p>
      </ErrorBoundary>,
    );
    expect(screen.getByText('shelf')).toBeTruthy();
  });
});
