import { switchOwner, type AccountUser } from '../../store';
import { apiFetch, forgetAccountToken, removeStoredAccountToken } from './accountClient';
import { sharedSession, type SharedSession } from './sharedSession';
import { isDesktop } from './shellApi';

export interface SignOutDeps {
  api: typeof apiFetch;
  /** Desktop only: has the shell remove the token from its token file. */
  removeStoredToken: () => Promise<void>;
  forgetToken: () => void | Promise<void>;
  switchOwner: (user: AccountUser | null) => Promise<void>;
  desktop: () => boolean;
  session: SharedSession;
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
 * The desktop shell could not remove the token from its token file (another program kept the file
 * locked, or it could not be written). The next start would be signed in with it, so nothing has
 * changed when this is thrown: the page keeps its token and the account's library, and signing out
 * again is the way on.
 */
export class StoredTokenKept extends Error {
  constructor(reason: unknown) {
    super('the stored account token was not removed: ' + String(reason));
    this.name = 'StoredTokenKept';
  }
}

/**
 * Ends the session on the service, forgets the desktop token and shows the guest library. The
 * service's status is not consulted. In the desktop the token file goes first: its token is what
 * signs the next start in, so the page lets go of the account only once the file no longer holds it,
 * and the logout request still carries the token (without it the request would not be sent). The
 * service's silence changes nothing there: the desktop's session is the token, and removing it is a
 * sign-out of its own.
 */
export async function signOutAccount(overrides: Partial<SignOutDeps> = {}): Promise<void> {
  const deps: SignOutDeps = {
    api: apiFetch,
    removeStoredToken: removeStoredAccountToken,
    forgetToken: forgetAccountToken,
    switchOwner,
    desktop: isDesktop,
    session: sharedSession,
    ...overrides,
  };
  // One change of the session from the logout to the guest library: a pass that starts or goes on
  // meanwhile would take the logged-out service's 401 for a sign-in that ended by itself.
  await deps.session.change(() => signOutSteps(deps));
}

async function signOutSteps(deps: SignOutDeps): Promise<void> {
  if (deps.desktop()) {
    try {
      await deps.removeStoredToken();
    } catch (reason) {
      throw new StoredTokenKept(reason);
    }
    await deps.api('/auth/logout', { method: 'POST', body: {} }).catch(() => undefined);
  } else {
    try {
      await deps.api('/auth/logout', { method: 'POST', body: {} });
    } catch {
      throw new SignOutUnreached();
    }
  }
  await deps.forgetToken();
  await deps.switchOwner(null);
}
