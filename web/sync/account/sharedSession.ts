// In the web edition the account session is the service's cookie, and every page of the origin
// shares it: a sign-out and sign-in in one page makes every other page's requests speak for the new
// account while those pages still hold the old account's library. So a page tells the others around
// each request that may change the session: they stop sending before the cookie can change, and
// ask who is signed in once the change has ended.
import { newId } from '../../store';

const CHANNEL_NAME = 'quillborne:account-session';

/** How long a change that never said it ended (its page closed meanwhile) holds the other pages. */
export const CHANGE_HOLD_MS = 60_000;

interface SessionNotice {
  page: string;
  change: number;
  phase: 'start' | 'end';
}

export interface SharedSession {
  /** Raised whenever a change of the session starts or ends, in this page or another. */
  epoch(): number;
  /** True while a change of the session is under way, in this page or another. */
  changing(): boolean;
  /** Called when another page's change has ended (or its hold ran out); returns the unsubscriber. */
  onSettled(listener: () => void): () => void;
  /** Runs this page's change of the session, the other pages told before it starts and after it ends. */
  change<T>(run: () => Promise<T>): Promise<T>;
}

export function createSharedSession(): SharedSession {
  const page = newId();
  let epoch = 0;
  let count = 0;
  let own = 0;
  const others = new Map<string, ReturnType<typeof setTimeout>>();
  const listeners = new Set<() => void>();
  let channel: BroadcastChannel | null | undefined;

  const settled = (): void => {
    epoch += 1;
    for (const listener of [...listeners]) listener();
  };

  const receive = (notice: SessionNotice | undefined): void => {
    if (!notice || notice.page === page) return;
    const key = notice.page + '/' + String(notice.change);
    const hold = others.get(key);
    if (hold !== undefined) clearTimeout(hold);
    others.delete(key);
    if (notice.phase === 'start') {
      epoch += 1;
      others.set(
        key,
        setTimeout(() => {
          others.delete(key);
          settled();
        }, CHANGE_HOLD_MS),
      );
    } else {
      settled();
    }
  };

  const connect = (): BroadcastChannel | null => {
    if (channel !== undefined) return channel;
    channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL_NAME) : null;
    if (channel) {
      // Node's channel would keep a test's process alive; a page has no such thing.
      (channel as { unref?: () => void }).unref?.();
      channel.onmessage = (event: MessageEvent<SessionNotice>) => receive(event.data);
    }
    return channel;
  };

  const tell = (notice: SessionNotice): void => {
    try {
      connect()?.postMessage(notice);
    } catch {
      // The other pages then learn of it by the question each of their passes asks first.
    }
  };

  return {
    epoch: () => epoch,
    changing: () => own > 0 || others.size > 0,
    onSettled(listener) {
      connect();
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    async change(run) {
      count += 1;
      const change = count;
      own += 1;
      epoch += 1;
      tell({ page, change, phase: 'start' });
      try {
        return await run();
      } finally {
        own -= 1;
        epoch += 1;
        tell({ page, change, phase: 'end' });
      }
    },
  };
}

/** The page's one view of the shared session. */
export const sharedSession: SharedSession = createSharedSession();
