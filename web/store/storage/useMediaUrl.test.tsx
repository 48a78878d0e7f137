// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { putMedia } from './media';
import type { MediaRef } from '../records/model';
import { useMediaUrl } from './useMediaUrl';

const ref = (id: string): MediaRef => ({ id, name: 'kapak.png', type: 'image/png', size: 1 });
let made = 0;
const revoke = vi.fn();

beforeEach(() => {
  made = 0;
  revoke.mockClear();
  URL.createObjectURL = () => 'blob:test/' + ++made;
  URL.revokeObjectURL = revoke;
});

afterEach(() => vi.restoreAllMocks());

it('shows nothing and does not load without a reference', () => {
  const { result } = renderHook(() => useMediaUrl(undefined));
  expect(result.current).toEqual({ url: undefined, loading: false });
});

it('gives no URL and stops loading when the blob is missing', async () => {
  const { result } = renderHook(() => useMediaUrl(ref('missing')));
  expect(result.current.loading).toBe(true);
  await waitFor(() => expect(result.current).toEqual({ url: undefined, loading: false }));
});

it('makes a URL per reference and revokes it when the reference changes or the view goes away', async () => {
  await putMedia('one', new Blob(['1']));
  await putMedia('two', new Blob(['2']));
  const { result, rerender, unmount } = renderHook(({ media }) => useMediaUrl(media), {
    initialProps: { media: ref('one') },
  });
  await waitFor(() => expect(result.current).toEqual({ url: 'blob:test/1', loading: false }));
  rerender({ media: ref('two') });
  expect(revoke).toHaveBeenCalledWith('blob:test/1');
  await waitFor(() => expect(result.current).toEqual({ url: 'blob:test/2', loading: false }));
  act(() => unmount());
  expect(revoke).toHaveBeenCalledWith('blob:test/2');
});

it('never shows a revoked URL when the reference comes back to an earlier id', async () => {
  await putMedia('one', new Blob(['1']));
  await putMedia('two', new Blob(['2']));
  const { result, rerender } = renderHook(({ media }) => useMediaUrl(media), {
    initialProps: { media: ref('one') },
  });
  await waitFor(() => expect(result.current.url).toBe('blob:test/1'));
  rerender({ media: ref('two') });
  rerender({ media: ref('one') });
  expect(result.current).toEqual({ url: undefined, loading: true });
  await waitFor(() => expect(result.current.loading).toBe(false));
  expect(result.current.url).not.toBe('blob:test/1');
  expect(revoke).not.toHaveBeenCalledWith(result.current.url);
});
