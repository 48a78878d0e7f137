// The two small machines behind library saves: a queue that runs one write at
// a time, and a timer that collapses a burst of changes into one save.

export interface SaveQueue<V> {
  /** Starts the write once the previous one has settled, failed or not. */
  save(key: string, value: V): Promise<void>;
  /** The promise of the last write queued; it rejects when that write failed. */
  flush(): Promise<void>;
}

export function makeSaveQueue<V>(writer: (key: string, value: V) => Promise<unknown>): SaveQueue<V> {
  let last: Promise<void> = Promise.resolve();
  return {
    save(key, value) {
      const settled = last.catch(() => undefined);
      const write = settled.then(() => writer(key, value)).then(() => undefined);
      last = write;
      return write;
    },
    flush() {
      return last;
    },
  };
}

export interface Debouncer {
  /** Arms the timer unless it is armed already; a burst is not pushed back. */
  request(): void;
  /** Runs the action at once when the timer is armed; otherwise does nothing. */
  flush(): void;
  /** Whether a run is waiting for the timer. */
  pending(): boolean;
}

export function makeDebouncer(action: () => void, delay: number): Debouncer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const fire = () => {
    timer = null;
    action();
  };
  return {
    request() {
      if (timer === null) timer = setTimeout(fire, delay);
    },
    flush() {
      if (timer === null) return;
      clearTimeout(timer);
      fire();
    },
    pending() {
      return timer !== null;
    },
  };
}
