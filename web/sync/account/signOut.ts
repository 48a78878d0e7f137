import { switchOwner, type AccountUser } from '../../store';
import { apiFetch, desktopSignOut } from './accountClient';

export interface SignOutDeps {
  api: typeof apiFetch;
  forgetToken: () => Promise<void>;
  switchOwner: (user: AccountUser | null) => Promise<void>;
}

/**
 * Ends the session on the service, forgets the desktop token and shows the guest library. The
 * service's answer, or its silence, changes nothing here: a sign-out while offline that kept the
 * token would sign the next start in again. A token the shell could not remove is the one failure
 * that reaches the caller, before the guest library is shown.
 */
export async function signOutAccount(overrides: Partial<SignOutDeps> = {}): Promise<void> {
  const deps: SignOutDeps = { api: apiFetch, forgetToken: desktopSignOut, switchOwner, ...overrides };
  try {
    await deps.api('/auth/logout', { method: 'POST', body: {} });
  } catch {
    // No reply: the local sign-out goes ahead all the same.
  }
  await deps.forgetToken();
  await deps.switchOwner(null);
}
