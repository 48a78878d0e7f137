// The object URL outlives the click by a second: the engine starts reading
// the blob after the click returns, and revoking at once could cut it off.
const REVOKE_AFTER_MS = 1000;

/** Hands `data` to the browser's download under `name`; in the desktop window it lands in the download folder. */
export function downloadFile(name: string, data: string | Uint8Array, type: string): void {
  const url = URL.createObjectURL(new Blob([data as BlobPart], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  window.setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}
