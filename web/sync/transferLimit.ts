// The time limit of one sync request, shared by the account client and the Drive client. A request
// whose answer never comes would hold its pass, and every pass after it, so it must fail; but a
// big chapter on a slow line is not a stalled request, and a limit on the whole transfer cut it on
// every pass, and with it every book behind it. So the limit bounds silence rather than the whole
// transfer: the answer must begin within the limit, and once it has begun, each piece of it that
// arrives starts the limit over.
//
// fetch shows nothing of a request body as it goes out, so silence cannot be seen while the body
// travels; instead the answer may take as long as the body needs at the slowest line a writer
// plausibly syncs over, when that is longer than the limit.

/** The slowest line allowed for, in bytes a second (64 kbit/s, an old mobile connection). */
export const SLOWEST_LINE_BYTES_PER_S = 8_192;

/** How long the answer to a request with a body of `bodyBytes` may take to begin. */
export function answerLimit(silenceMs: number, bodyBytes: number): number {
  return Math.max(silenceMs, Math.ceil((bodyBytes / SLOWEST_LINE_BYTES_PER_S) * 1000));
}

/** The bytes a request body puts on the line. */
export function bodyBytes(body: BodyInit | null | undefined): number {
  if (body === null || body === undefined) return 0;
  if (typeof body === 'string') return new TextEncoder().encode(body).byteLength;
  if (body instanceof Blob) return body.size;
  if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) return body.byteLength;
  return 0;
}

export interface Transfer {
  /** Aborts the request once it has been silent too long. */
  signal: AbortSignal;
  /**
   * The answer as it arrived, its head counting as bytes moving; reading its body through the
   * result starts the limit over with every piece.
   */
  watch(reply: Response): Response;
}

/** Statuses whose answers carry no body: a Response with one cannot be built. */
const BODYLESS = new Set([101, 103, 204, 205, 304]);

/**
 * Runs `work` (one request and the reading of its answer) under the silence limit. When it runs
 * out, the signal aborts the request, so that a late answer is never read into the library, and
 * the call fails at once with `expired()`.
 */
export function withinTransferLimit<T>(
  silenceMs: number,
  body: number,
  expired: () => Error,
  work: (transfer: Transfer) => Promise<T>,
): Promise<T> {
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let fail: (error: Error) => void = () => undefined;
  const silent = new Promise<never>((_resolve, reject) => (fail = reject));
  const arm = (ms: number) => {
    clearTimeout(timer);
    timer = setTimeout(() => {
      const error = expired();
      fail(error);
      abort.abort(error);
    }, ms);
  };
  arm(answerLimit(silenceMs, body));
  const transfer: Transfer = {
    signal: abort.signal,
    watch(reply) {
      arm(silenceMs);
      if (reply.body === null || BODYLESS.has(reply.status)) return reply;
      const watched = reply.body.pipeThrough(
        new TransformStream<Uint8Array, Uint8Array>({
          transform(chunk, controller) {
            arm(silenceMs);
            controller.enqueue(chunk);
          },
        }),
      );
      return new Response(watched, {
        status: reply.status,
        statusText: reply.statusText,
        headers: reply.headers,
      });
    },
  };
  return Promise.race([work(transfer), silent]).finally(() => clearTimeout(timer));
}
