// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { libraryStore, type BookItem } from '../store';
import { StatusLine } from './StatusLine';

afterEach(cleanup);

const chapter: BookItem = {
  id: 'c',
  kind: 'chapter',
  title: '',
  body: '# One\n\n<!-- hint -->\n\nfour words here',
  updated: 0,
  versions: [],
};

describe('StatusLine', () => {
  it.each([
    [{ saving: true, saveError: true }, '5 words · Save failed — export your text'],
    [{ saving: true, saveError: false }, '5 words · Saving…'],
    [{ saving: false, saveError: false }, '5 words · Saved'],
  ])('%j reads %s', (flags, text) => {
    act(() => libraryStore.setState(flags));
    const { container } = render(<StatusLine chapter={chapter} lang="en" />);
    expect(container.textContent).toBe(text);
  });

  it('follows the flags as the save goes on', () => {
    act(() => libraryStore.setState({ saving: true, saveError: false }));
    const { container } = render(<StatusLine chapter={chapter} lang="en" />);
    expect(container.textContent).toMatch(/Saving…$/);
    act(() => libraryStore.setState({ saving: false }));
    expect(container.textContent).toMatch(/Saved$/);
  });

  it('formats the count in the interface language', () => {
    const long = { ...chapter, body: 'w '.repeat(1234) };
    const { container } = render(<StatusLine chapter={long} lang="de" />);
    expect(container.textContent).toMatch(/^1\.234 /);
  });
});
