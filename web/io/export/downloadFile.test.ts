// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SHELL_GLOBAL_NAME } from '../../sync/account';
import { blobInPieces, DOWNLOAD_ENDED_EVENT, downloadFile, DownloadNotSaved } from './downloadFile';

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());

describe('blobInPieces', () => {
  // Astral characters are two UTF-16 units: a piece boundary between the halves must not turn
  // either half into a replacement character. Lone halves stay what the whole text makes of them.
  it.each([
    ['astral characters at every offset', 'a😀b😀😀c𝄞', [1, 2, 3, 4]],
    ['a high half at the very end', 'abc\uD83D', [1, 2, 3]],
    ['a lone low half', 'ab\uDE00cd', [1, 2]],
    ['a lone high half before text', 'a\uD83Dbc', [1, 2]],
    ['Turkish and Arabic letters', 'Şiir — نص عريض', [1, 5]],
    ['nothing', '', [1]],
  ])('writes %s as one blob of the whole would', async (_, text, sizes) => {
    const whole = await bytesOf(new Blob([text]));
    for (const size of sizes) {
      const blob = await blobInPieces(text, 'text/markdown', size);
      expect(blob.type).toBe('text/markdown');
      expect(await bytesOf(blob)).toEqual(whole);
    }
  });

  it('writes bytes unchanged whatever the piece size', async () => {
    const data = Uint8Array.from({ length: 1000 }, (_, i) => (i * 37) % 256);
    for (const size of [1, 7, 999, 1000, 4096]) {
      expect(await bytesOf(await blobInPieces(data, 'application/epub+zip', size))).toEqual(data);
    }
  });
});

describe('downloadFile', () => {
  afterEach(() => {
    delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME];
    vi.restoreAllMocks();
  });

  /** Offers a file and answers the object URL its link was clicked with. */
  function offer(): { settled: Promise<string>; url: () => string } {
    let url = '';
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      url = this.href;
    });
    const settled = downloadFile('kitap.md', '# Kitap\n', 'text/markdown').then(
      () => 'saved',
      (error: unknown) => (error instanceof DownloadNotSaved ? 'not saved' : String(error)),
    );
    return { settled, url: () => url };
  }
  const shellSays = (url: string, saved: boolean) =>
    window.dispatchEvent(new CustomEvent(DOWNLOAD_ENDED_EVENT, { detail: { url, saved } }));

  it('settles at the click in a browser, which says nothing back', async () => {
    expect(await offer().settled).toBe('saved');
  });

  it.each([
    [true, 'saved'],
    [false, 'not saved'],
  ])(
    'in the desktop window, waits for the shell to say saved %s, past the word on another download',
    async (saved, outcome) => {
      (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
        core: { invoke: () => Promise.resolve(null) },
      };
      const { settled, url } = offer();
      let done = false;
      void settled.then(() => (done = true));
      await vi.waitFor(() => expect(url()).not.toBe(''));
      shellSays('blob:quillborne://localhost/another', false);
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(done).toBe(false);
      shellSays(url(), saved);
      expect(await settled).toBe(outcome);
    },
  );
});
