import { useSyncExternalStore } from 'react';

// Whether the account dialog is open. It lives above both views: an owner switch shows the loading
// mark and may change the library page for the writing view or back, and the dialog (with a
// recovery code on show) must outlive both.
let open = false;
const listeners = new Set<() => void>();

export function setAccountDialogOpen(next: boolean): void {
  if (open === next) return;
  open = next;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useAccountDialogOpen(): boolean {
  return useSyncExternalStore(subscribe, () => open);
}
