// Types of the stand-in Drive for the front end's TypeScript tests.
export interface StandInFile {
  id: string;
  name: string;
  version: string;
  mimeType: string;
  size?: string;
  appProperties?: Record<string, string>;
  parents: string[];
  trashed: boolean;
  content: Buffer;
}

export interface StandInRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  /** Bytes of the request's body and of the answer's body. */
  requestBytes: number;
  responseBytes: number;
  /** When the whole body had come (ms since the epoch). */
  receivedAt: number;
  /** The client closed the connection before the answer ended (it gave up waiting). */
  aborted?: boolean;
}

export interface NewStandInFile {
  name: string;
  mimeType?: string;
  parents?: string[];
  appProperties?: Record<string, string | null>;
  trashed?: boolean;
  content?: string | Uint8Array;
}

export interface DriveService {
  baseUrl: string;
  tokenFor(email: string, lifetimeSeconds?: number): string;
  expireTokens(): void;
  failNext(failure: {
    status: number;
    times?: number;
    method?: string;
    path?: string | RegExp;
    /** The Retry-After header of the refusals: seconds or an HTTP date. */
    retryAfter?: number | string;
  }): void;
  /** The next matching requests are never answered, or stall after their headers. */
  hangNext(hang: { times?: number; method?: string; path?: string | RegExp; afterHeaders?: boolean }): void;
  setLatency(ms: number): void;
  /** A slow line: request bodies are read, and answers written, at this many bytes a second; 0 for none. */
  setLineRate(bytesPerSecond: number): void;
  setPageSize(size: number): void;
  setBrowserAccount(email: string | null, options?: { consented?: boolean; expiresIn?: number | null }): void;
  revokedTokens(): string[];
  requests: StandInRequest[];
  files(email: string): StandInFile[];
  file(email: string, id: string): StandInFile;
  putFile(email: string, file: NewStandInFile): StandInFile;
  changeFile(email: string, id: string, change: Partial<NewStandInFile>): StandInFile;
  deleteFile(email: string, id: string): void;
  stop(): Promise<void>;
}

export function startDriveService(options?: { anyToken?: string; port?: number }): Promise<DriveService>;
