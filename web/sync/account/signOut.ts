import { switchOwner, type AccountUser } from '../../store';
import { apiFetch, desktopSignOut } from './accountClient';
import { isDesktop } from './shellApi';

export interface SignOutDeps {
  api: typeof apiFetch;
  forgetToken: () => Promise<void>;
  switchOwner: (user: AccountUser | null) => Promise<void>;
  desktop: () => boolean;
}

/**
 * The web edition's logout request got no reply. Its session is the service's cookie, which only
 * the service can end: showing the guest library anyway would be undone by the next start, while
 * the writer believes they signed out. Nothing has changed when this is thrown.
 */
export class SignOutUnreached extends Error {
  constructor() {
    super('sign-out did not reach the service');
    this.name = 'SignOutUnreached';
  }
}

/**
 * Ends the session on the service, forgets the desktop token and shows the guest library. The
 * service's status is not consulted. In the desktop its silence changes nothing either: the
 * desktop's session is the token, and forgetting it is a sign-out of its own. A token the shell
 * could not remove fails before the guest library is shown.
 */
export async function signOutAccount(overrides: Partial<SignOutDeps> = {}): Promise<void> {
  const deps: SignOutDeps = {
    api: apiFetch,
    forgetToken: desktopSignOut,
    switchOwner,
    desktop: isDesktop,
    ...overrides,
  };
  try {
    await deps.api('/auth/logout', { method: 'POST', body: {} });
  } catch {
    if (!deps.desktop()) throw new SignOutUnreached();
  }
  await deps.forgetToken();
  await deps.switchOwner(null);
}
