// Types of the stand-in account service for the TypeScript tests that start it.

export declare const SESSION_COOKIE: string;

export interface StandInAccount {
  id: string;
  name?: string;
  token?: string;
}

export interface LoggedRequest {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: unknown;
  requestBytes: number;
  /** When the whole body had come (ms since the epoch). */
  receivedAt: number;
  status: number;
  responseBytes: number;
}

export interface StoredItem {
  id: string;
  kind: "part" | "chapter" | "scene";
  title: string;
  body: string;
  seq: number;
  deleted?: true;
}

export interface StoredBook {
  id: string;
  deleted: boolean;
  title: string;
  author: string;
  genre?: string;
  lang?: string;
  order: string[];
  items: StoredItem[];
}

export interface RequestMatch {
  method?: string;
  /** A path prefix or a pattern. */
  path?: string | RegExp;
}

export interface Stall {
  reached: Promise<void>;
  release(): void;
  drop(): void;
}

export interface AccountService {
  url: string;
  addAccount(account: StandInAccount): {
    id: string;
    name: string;
    token: string;
  };
  sessionCookie(
    accountId: string,
    fixed?: string,
  ): {
    name: string;
    value: string;
    url: string;
    httpOnly: boolean;
    sameSite: "Lax";
  };
  /** A fresh recovery code of the account, for a sign-in through POST /api/auth/recover. */
  recoveryCode(accountId: string): string;
  fail(rule?: RequestMatch & { status?: number; count?: number }): void;
  stall(rule?: RequestMatch & { phase?: "before" | "after" }): Stall;
  /** A slow line: request bodies are read, and replies written, at this many bytes a second; 0 for none. */
  setLineRate(bytesPerSecond: number): void;
  requests(): LoggedRequest[];
  clearLog(): void;
  book(accountId: string, bookId: string): StoredBook | undefined;
  bookIds(accountId: string): string[];
  cursor(): number;
  stop(): Promise<void>;
}

export interface StandInGoogle {
  clientId: string;
  issuer: string;
  publicKey: unknown;
  idToken(claims: {
    sub: string;
    email?: string;
    name?: string;
    audience?: string;
    expiresIn?: number;
  }): string;
}

export declare function createStandInGoogle(options?: {
  clientId?: string;
}): StandInGoogle;

export declare function startAccountService(options?: {
  accounts?: StandInAccount[];
  staticDir?: string;
  port?: number;
  /** The stand-in Google whose ID tokens the service accepts. */
  google?: StandInGoogle;
}): Promise<AccountService>;
