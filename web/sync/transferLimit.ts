// The time limit of one sync request, shared by the account client and the Drive client. A request
// whose answer never comes would hold its pass, and every pass after it, so it must fail; but a
// big chapter on a slow line is not a stalled request, and a limit on the whole transfer cut it on
// every pass, and with it every book behind it. So the limit bounds silence rather than the whole
// transfer: the answer must begin within the limit, and once it has begun, each piece of it that
// arrives starts the limit over.
//
// fetch shows nothing of a request body as it goes out, so a big body goes by XMLHttpRequest, whose
// upload progress starts the limit over while its bytes move: a line slower than any figure
// assumed here still gets a manuscript through, and one whose bytes stop fails after the limit.
// Once the whole body is handed over, the bytes still waiting in the line's buffers are out of the
// page's sight; the answer may then take as long as the body needs at the slowest line a writer
// plausibly syncs over, when that is longer than the limit. A small body goes by fetch under that
// same allowance from the start.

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

/**
 * Bodies from this size on go by XMLHttpRequest, so that their progress shows: at the slowest line
 * they take seconds, and on a worse line they could outlast the limit. Smaller ones keep fetch.
 */
export const WATCHED_BODY_BYTES = 32 * 1024;

export interface Transfer {
  /** Aborts the request once it has been silent too long. */
  signal: AbortSignal;
  /** Bytes of the request moved: the limit starts over. */
  moving(): void;
  /** The whole body was handed over: the answer may take the body's allowance to begin. */
  sent(): void;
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
    moving: () => arm(silenceMs),
    sent: () => arm(answerLimit(silenceMs, body)),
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

/** The headers of an XMLHttpRequest's answer, as a fetch answer carries them. */
function answerHeaders(raw: string): Headers {
  const headers = new Headers();
  for (const line of raw.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    try {
      headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    } catch {
      // A header the fetch API refuses is one no caller reads.
    }
  }
  return headers;
}

/**
 * One request by XMLHttpRequest, its upload's progress starting the limit over. It fails like
 * fetch: a TypeError when no answer came, the signal's reason when the limit aborted it.
 */
function sendWatched(address: string, request: RequestInit, transfer: Transfer): Promise<Response> {
  return new Promise<Response>((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open(request.method ?? 'GET', address);
    xhr.responseType = 'arraybuffer';
    // Cookies go only where fetch would send them: to the page's own origin, unless told otherwise.
    xhr.withCredentials = request.credentials === 'include';
    new Headers(request.headers).forEach((value, name) => xhr.setRequestHeader(name, value));
    xhr.upload.addEventListener('progress', transfer.moving);
    xhr.upload.addEventListener('load', transfer.sent);
    xhr.addEventListener('progress', transfer.moving);
    xhr.addEventListener('load', () => {
      const body = BODYLESS.has(xhr.status) ? null : (xhr.response as ArrayBuffer | null);
      resolve(
        new Response(body, {
          status: xhr.status,
          statusText: xhr.statusText,
          headers: answerHeaders(xhr.getAllResponseHeaders()),
        }),
      );
    });
    xhr.addEventListener('error', () => reject(new TypeError('network error')));
    xhr.addEventListener('abort', () => reject(transfer.signal.reason));
    transfer.signal.addEventListener('abort', () => xhr.abort(), { once: true });
    // Progress shows from the first byte on: until then the request is held to the limit alone.
    transfer.moving();
    xhr.send((request.body ?? null) as XMLHttpRequestBodyInit | null);
  });
}

/**
 * Sends one request under the silence limit and reads its answer with `read`: a body big enough to
 * matter by XMLHttpRequest where the page has one, anything else by fetch.
 */
export function sendWithinLimit<T>(
  silenceMs: number,
  expired: () => Error,
  address: string,
  request: RequestInit,
  read: (reply: Response) => Promise<T>,
): Promise<T> {
  const bytes = bodyBytes(request.body);
  return withinTransferLimit(silenceMs, bytes, expired, async (transfer) => {
    const watched = bytes >= WATCHED_BODY_BYTES && typeof XMLHttpRequest === 'function';
    const reply = watched
      ? await sendWatched(address, request, transfer)
      : await fetch(address, { ...request, signal: transfer.signal });
    return read(transfer.watch(reply));
  });
}
