// An XMLHttpRequest for the Node tests, carrying request bodies over a line of a set speed as a
// browser's socket would: it takes no more bytes a second than the line carries, and each piece it
// has taken shows as upload progress. Node has no XMLHttpRequest, and jsdom's reports an upload only
// once it is over, so neither shows what the sync clients watch on a slow line. (On the loopback the
// kernel would swallow a whole manuscript at once: the line has to be drawn here, on the sending side.)
import { request as httpRequest, type ClientRequest, type IncomingMessage } from 'node:http';

/** The line under the requests: bytes a second (0 for no limit), or stopped, moving nothing. */
export interface TestLine {
  bytesPerSecond: number;
  stopped: boolean;
}

const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));

async function bodyBuffer(body: unknown): Promise<Buffer> {
  if (body === null || body === undefined) return Buffer.alloc(0);
  if (typeof body === 'string') return Buffer.from(body);
  if (body instanceof Blob) return Buffer.from(await body.arrayBuffer());
  if (body instanceof ArrayBuffer) return Buffer.from(body);
  if (ArrayBuffer.isView(body)) return Buffer.from(body.buffer, body.byteOffset, body.byteLength);
  throw new TypeError('a body this test XMLHttpRequest cannot send');
}

function rawHeaders(reply: IncomingMessage): string {
  const lines: string[] = [];
  for (const [name, value] of Object.entries(reply.headers)) {
    if (value === undefined) continue;
    for (const one of Array.isArray(value) ? value : [value]) lines.push(`${name}: ${one}`);
  }
  return lines.join('\r\n');
}

class LineXhr extends EventTarget {
  readonly upload = new EventTarget();
  responseType = '';
  withCredentials = false;
  status = 0;
  statusText = '';
  response: ArrayBuffer | null = null;
  private method = 'GET';
  private url = '';
  private readonly headers: Record<string, string> = {};
  private answerHeaders = '';
  private request: ClientRequest | undefined;
  private over = false;

  constructor(private readonly line: TestLine) {
    super();
  }

  open(method: string, url: string): void {
    this.method = method;
    this.url = url;
  }

  setRequestHeader(name: string, value: string): void {
    this.headers[name.toLowerCase()] = value;
  }

  getAllResponseHeaders(): string {
    return this.answerHeaders;
  }

  abort(): void {
    if (this.end()) return;
    this.request?.destroy();
    this.dispatchEvent(new Event('abort'));
  }

  send(body: unknown): void {
    void this.start(body).catch(() => this.fail());
  }

  /** Marks the request over; true when it already was. */
  private end(): boolean {
    const was = this.over;
    this.over = true;
    return was;
  }

  private fail(): void {
    if (!this.end()) this.dispatchEvent(new Event('error'));
  }

  private async start(body: unknown): Promise<void> {
    const bytes = await bodyBuffer(body);
    const headers: Record<string, string> = { ...this.headers, 'content-length': String(bytes.length) };
    if (body instanceof Blob && body.type !== '' && headers['content-type'] === undefined) {
      headers['content-type'] = body.type;
    }
    const request = httpRequest(this.url, { method: this.method, headers });
    this.request = request;
    request.on('error', () => this.fail());
    request.on('response', (reply) => {
      this.status = reply.statusCode ?? 0;
      this.statusText = reply.statusMessage ?? '';
      this.answerHeaders = rawHeaders(reply);
      const pieces: Buffer[] = [];
      reply.on('data', (piece: Buffer) => {
        pieces.push(piece);
        if (!this.over) this.dispatchEvent(new Event('progress'));
      });
      reply.on('error', () => this.fail());
      reply.on('end', () => {
        if (this.end()) return;
        const whole = Buffer.concat(pieces);
        this.response = whole.buffer.slice(whole.byteOffset, whole.byteOffset + whole.byteLength);
        this.dispatchEvent(new Event('load'));
        this.dispatchEvent(new Event('loadend'));
      });
    });
    // A tenth of a second's worth at a time, as the line takes it.
    let at = 0;
    while (at < bytes.length) {
      if (this.over) return;
      if (this.line.stopped) {
        await pause(100);
        continue;
      }
      const rate = this.line.bytesPerSecond;
      const piece = rate > 0 ? Math.max(1, Math.floor(rate / 10)) : bytes.length;
      await new Promise<void>((done, fail) =>
        request.write(bytes.subarray(at, at + piece), (error) => (error ? fail(error) : done())),
      );
      at += piece;
      if (this.over) return;
      this.upload.dispatchEvent(new Event('progress'));
      if (rate > 0 && at < bytes.length) await pause(100);
    }
    request.end();
    if (!this.over) this.upload.dispatchEvent(new Event('load'));
  }
}

/** Puts the line's XMLHttpRequest on the global object; the returned call takes it away again. */
export function installLineXhr(line: TestLine): () => void {
  const global = globalThis as Record<string, unknown>;
  const before = global.XMLHttpRequest;
  global.XMLHttpRequest = class extends LineXhr {
    constructor() {
      super(line);
    }
  };
  return () => {
    if (before === undefined) delete global.XMLHttpRequest;
    else global.XMLHttpRequest = before;
  };
}
