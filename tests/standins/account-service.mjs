// Stand-in account web service: a small in-memory HTTP server on 127.0.0.1 that speaks what the
// front end's account client and the native desktop sign-in expect of the real service. Shared by
// the Vitest tests, the end-to-end tests in Chromium and the desktop window tests.
//
// What it models:
// - Several accounts, each with a user ({id, name}), bearer tokens (desktop mode) and browser
//   sessions (web mode, the cookie "qb_session", HttpOnly, SameSite=Lax), and its books.
// - GET /api/me, GET /api/books, DELETE /api/books/<id>, POST /api/books/<id>/sync, POST
//   /api/auth/logout, and the desktop approval routes POST /api/auth/desktop/code (signed in by
//   cookie: a one-time code for a PKCE challenge) and POST /api/auth/desktop/token (code and
//   verifier for a bearer token). Path segments are percent-decoded one by one, so a book id may
//   hold any character.
// - Per-book sync with one global change counter: every accepted change of an item, of a book's
//   details or of its order takes the next number; an item's seq is the number of its last change
//   and a reply's cursor is the number of the book's latest change (or the cursor sent, when
//   larger). An item is accepted when its baseSeq equals the stored seq (or the service never had
//   it) and refused otherwise, with the service's version in the reply; a deleted item is
//   accepted again, brought back, when its baseSeq is the seq of its deletion. Details or order
//   sent by a device whose cursor is older than their last change are refused as "meta"/"order"
//   metadata conflicts unless they equal what is stored. A deletion leaves a tombstone that
//   travels as `deleted` (not to a device starting from cursor 0), and deleting an item that is
//   gone already is accepted. A book deleted with DELETE answers 410 to its sync from then on.
// - CORS for a page of another origin (the desktop shell's page) without credentials: any origin
//   is let in, which a real deployment would narrow to the shell's origin.
// - The built front end (dist/ by default), served at the service's own origin with the usual
//   fallback to index.html, as the web edition and the desktop approval page are.
// - Controls for tests: fail the next matching requests with a status (500, 401 ...), stall one
//   request before or after the service applied it (then release it, or break the reply), a slow
//   line (request bodies read and replies written at a set number of bytes a second), a log of
//   every /api request with its bytes and the time its body had come, and a look at the stored
//   books.
//
// - The web edition's sign-in: passkeys (POST /api/auth/register/options and /verify, login
//   options and verify, passkey options and verify for one more passkey of the signed-in
//   account), checked by @simplewebauthn/server (loaded from web/node_modules on first use) with
//   the page's own host as the relying party, so a page served at http://localhost:PORT works
//   with Chromium's virtual authenticator; a ceremony's challenge is bound to the browser by the
//   cookie "qb_ceremony". Recovery codes ("XXXXX-XXXXX-XXXXX-XXXXX", kept only as hashes; each
//   use replaces the code), with 429 after five wrong codes in a row. Google ID tokens (POST
//   /api/auth/google): RS256 tokens of the stand-in Google below, checked for signature, issuer,
//   audience and expiry; a new Google identity makes an account (with a recovery code), a known
//   one signs in, a signed-in caller links it (409 when it belongs to another account).
//
// What it leaves out: rate limits other than the recovery count, persistence (everything dies
// with the process), TLS (plain http on loopback), expiry of tokens and sessions, attestation
// (passkeys are registered with attestation "none"), and any limit on book or library size beyond
// a 64 MiB request body.
//
// Command line (for the desktop window tests):
//   node tests/standins/account-service.mjs [--port N] [--dist DIR] [--account ID:NAME:TOKEN]...
//     [--session ID:VALUE]...
// prints the service's address on its first line and serves until SIGTERM or SIGINT. --session
// signs a browser in beforehand: the cookie "qb_session" with VALUE speaks for account ID. Each line
// on standard input "fail STATUS [COUNT] [METHOD] [PATH-PREFIX]" fails the next matching requests;
// "books ID" answers one line on standard output: "books " and the JSON list of the account's
// stored books ({id, title, author, items: [{kind, title}]}, deleted ones left out).
import {
  createHash,
  createPublicKey,
  generateKeyPairSync,
  randomBytes,
  sign,
  verify,
} from "node:crypto";
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";
import { endAtRate, readAtRate } from "./slow-line.mjs";
import { serveFrontEnd } from "./static-files.mjs";

export const SESSION_COOKIE = "qb_session";
const MAX_BODY = 64 * 1024 * 1024;
const defaultDist = fileURLToPath(new URL("../../dist", import.meta.url));

const WIRE_KINDS = ["part", "chapter", "scene"];

function token(prefix) {
  return prefix + randomBytes(18).toString("base64url");
}

function base64urlSha256(text) {
  return createHash("sha256").update(text, "utf8").digest("base64url");
}

const CEREMONY_COOKIE = "qb_ceremony";
const RECOVERY_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const MAX_RECOVERY_FAILURES = 5;

let webAuthnServer;
/** The passkey checker, from the front end's own dependencies; only the passkey routes need it. */
function passkeyServer() {
  webAuthnServer ??= (async () => {
    const require = createRequire(
      new URL("../../web/package.json", import.meta.url),
    );
    return import(
      pathToFileURL(require.resolve("@simplewebauthn/server")).href
    );
  })();
  return webAuthnServer;
}

function recoveryCode() {
  const bytes = randomBytes(20);
  const chars = [...bytes].map(
    (byte) => RECOVERY_ALPHABET[byte % RECOVERY_ALPHABET.length],
  );
  return [0, 5, 10, 15].map((at) => chars.slice(at, at + 5).join("")).join("-");
}

/** Blanks and case do not count: a code copied by hand still matches. */
function recoveryHash(code) {
  return base64urlSha256(String(code).replace(/\s+/g, "").toUpperCase());
}

/**
 * A stand-in for Google's identity service: it signs ID tokens with its own RSA key, and the
 * account service checks them with the public half, as the real service checks Google's.
 */
export function createStandInGoogle({
  clientId = "quillborne-web-client-id.apps.googleusercontent.com",
} = {}) {
  const { privateKey, publicKey } = generateKeyPairSync("rsa", {
    modulusLength: 2048,
  });
  const issuer = "https://accounts.google.com";
  return {
    clientId,
    issuer,
    publicKey,
    /** An ID token for a Google identity; `expiresIn` in seconds (negative for an expired one). */
    idToken({
      sub,
      email = sub + "@example.com",
      name = sub,
      audience = clientId,
      expiresIn = 600,
    }) {
      const now = Math.floor(Date.now() / 1000);
      const part = (value) =>
        Buffer.from(JSON.stringify(value)).toString("base64url");
      const head = part({ alg: "RS256", typ: "JWT", kid: "stand-in" });
      const body = part({
        iss: issuer,
        aud: audience,
        sub,
        email,
        name,
        iat: now,
        exp: now + expiresIn,
      });
      const signature = sign(
        "sha256",
        Buffer.from(head + "." + body),
        privateKey,
      ).toString("base64url");
      return head + "." + body + "." + signature;
    },
  };
}

/** The claims of a well-signed, current ID token for this client, or null. */
function readIdToken(credential, google) {
  if (!google || typeof credential !== "string") return null;
  const parts = credential.split(".");
  if (parts.length !== 3) return null;
  try {
    const header = JSON.parse(
      Buffer.from(parts[0], "base64url").toString("utf8"),
    );
    if (header.alg !== "RS256") return null;
    const good = verify(
      "sha256",
      Buffer.from(parts[0] + "." + parts[1]),
      google.publicKey,
      Buffer.from(parts[2], "base64url"),
    );
    if (!good) return null;
    const claims = JSON.parse(
      Buffer.from(parts[1], "base64url").toString("utf8"),
    );
    if (claims.iss !== google.issuer || claims.aud !== google.clientId)
      return null;
    if (typeof claims.exp !== "number" || claims.exp * 1000 < Date.now())
      return null;
    if (typeof claims.sub !== "string" || claims.sub === "") return null;
    return claims;
  } catch {
    return null;
  }
}

function matches(rule, method, path) {
  if (rule.method && rule.method !== method) return false;
  if (rule.path instanceof RegExp) return rule.path.test(path);
  if (typeof rule.path === "string") return path.startsWith(rule.path);
  return true;
}

function sameMeta(book, meta) {
  return (
    book.title === meta.title &&
    book.author === meta.author &&
    (book.genre ?? null) === (meta.genre ?? null) &&
    (book.lang ?? null) === (meta.lang ?? null)
  );
}

function sameList(a, b) {
  return a.length === b.length && a.every((entry, at) => entry === b[at]);
}

function wireItem(stored) {
  const item = {
    id: stored.id,
    kind: stored.kind,
    title: stored.title,
    body: stored.body,
    seq: stored.seq,
  };
  if (stored.deleted) item.deleted = true;
  return item;
}

function readSyncRequest(body) {
  if (typeof body !== "object" || body === null) return null;
  const { cursor, items, meta, order } = body;
  if (typeof cursor !== "number" || !Array.isArray(items)) return null;
  for (const item of items) {
    if (typeof item !== "object" || item === null) return null;
    if (
      typeof item.id !== "string" ||
      item.id === "" ||
      !WIRE_KINDS.includes(item.kind)
    )
      return null;
    if (typeof item.title !== "string" || typeof item.body !== "string")
      return null;
    if (typeof item.baseSeq !== "number") return null;
  }
  if (
    meta !== undefined &&
    (typeof meta?.title !== "string" || typeof meta?.author !== "string")
  )
    return null;
  if (
    order !== undefined &&
    !(Array.isArray(order) && order.every((id) => typeof id === "string"))
  )
    return null;
  return { cursor, items, meta, order };
}

/**
 * Starts the stand-in. Options: `accounts` (list of {id, name, token?}), `staticDir` (the front end
 * to serve; default the repository's dist/), `port` (default: one the system chooses).
 */
export async function startAccountService(options = {}) {
  const accounts = new Map();
  const tokens = new Map();
  const sessions = new Map();
  const desktopCodes = new Map();
  const ceremonies = new Map();
  let recoveryFailures = 0;
  const google = options.google ?? null;
  const failRules = [];
  const stallRules = [];
  const log = [];
  let changeCounter = 0;
  let lineRate = 0;
  const staticRoot = resolve(options.staticDir ?? defaultDist);

  const next = () => ++changeCounter;

  function addAccount({ id, name = id, token: fixed } = {}) {
    if (typeof id !== "string" || id === "")
      throw new Error("an account needs an id");
    const account = accounts.get(id) ?? {
      user: { id, name },
      books: new Map(),
      passkeys: [],
      recovery: null,
      googleSub: null,
    };
    accounts.set(id, account);
    const bearer = fixed ?? token("qb-tok-");
    tokens.set(bearer, id);
    return { id, name: account.user.name, token: bearer };
  }

  for (const account of options.accounts ?? []) addAccount(account);

  function cookies(req) {
    const found = new Map();
    for (const part of (req.headers.cookie ?? "").split(";")) {
      const eq = part.indexOf("=");
      if (eq > 0)
        found.set(part.slice(0, eq).trim(), part.slice(eq + 1).trim());
    }
    return found;
  }

  /** The account a request speaks for, and how it proved it. */
  function caller(req) {
    const auth = req.headers.authorization;
    if (typeof auth === "string" && auth.startsWith("Bearer ")) {
      const id = tokens.get(auth.slice(7));
      return id ? { account: accounts.get(id), bearer: auth.slice(7) } : null;
    }
    const session = cookies(req).get(SESSION_COOKIE);
    const id = session ? sessions.get(session) : undefined;
    return id ? { account: accounts.get(id), session } : null;
  }

  function liveOrder(book) {
    const order = book.order.filter(
      (id) => book.items.get(id)?.deleted === false,
    );
    for (const item of book.items.values())
      if (!item.deleted && !order.includes(item.id)) order.push(item.id);
    return order;
  }

  function metaOf(book) {
    const meta = { title: book.title, author: book.author };
    if (book.genre) meta.genre = book.genre;
    if (book.lang) meta.lang = book.lang;
    return meta;
  }

  function syncBook(account, bookId, request) {
    let book = account.books.get(bookId);
    if (book?.deleted) return [410, { error: "book deleted" }];
    const isNew = !book;
    if (!book) {
      book = {
        id: bookId,
        title: "",
        author: "",
        metaSeq: 0,
        order: [],
        orderSeq: 0,
        items: new Map(),
        deleted: false,
      };
      account.books.set(bookId, book);
    }
    const { cursor } = request;
    const metadataConflicts = [];
    if (request.meta && !sameMeta(book, request.meta)) {
      if (!isNew && book.metaSeq > cursor) metadataConflicts.push("meta");
      else {
        book.title = request.meta.title;
        book.author = request.meta.author;
        book.genre = request.meta.genre;
        book.lang = request.meta.lang;
        book.metaSeq = next();
      }
    }
    if (request.order && !sameList(book.order, request.order)) {
      if (!isNew && book.orderSeq > cursor) metadataConflicts.push("order");
      else {
        book.order = [...request.order];
        book.orderSeq = next();
      }
    }
    const accepted = Object.create(null);
    const conflicts = [];
    const answered = new Map();
    for (const item of request.items) {
      const stored = book.items.get(item.id);
      if (item.deleted === true && (!stored || stored.deleted)) {
        // Nothing left to delete: done, at the seq the tombstone already has.
        const seq = stored ? stored.seq : next();
        if (!stored)
          book.items.set(item.id, {
            id: item.id,
            kind: item.kind,
            title: "",
            body: "",
            seq,
            deleted: true,
          });
        accepted[item.id] = seq;
        continue;
      }
      if (stored && item.baseSeq !== stored.seq) {
        conflicts.push({ id: item.id });
        answered.set(item.id, stored);
        continue;
      }
      const seq = next();
      const deleted = item.deleted === true;
      book.items.set(item.id, {
        id: item.id,
        kind: item.kind,
        title: deleted ? "" : item.title,
        body: deleted ? "" : item.body,
        seq,
        deleted,
      });
      if (!deleted && !book.order.includes(item.id)) book.order.push(item.id);
      accepted[item.id] = seq;
    }
    for (const stored of book.items.values()) {
      if (stored.seq <= cursor || Object.hasOwn(accepted, stored.id)) continue;
      // A device that starts from nothing has no use for tombstones.
      if (stored.deleted && cursor === 0) continue;
      answered.set(stored.id, stored);
    }
    const reply = {
      accepted,
      items: [...answered.values()].sort((a, b) => a.seq - b.seq).map(wireItem),
      conflicts,
    };
    if (metadataConflicts.length > 0)
      reply.metadataConflicts = metadataConflicts;
    if (book.orderSeq > cursor || metadataConflicts.includes("order"))
      reply.order = liveOrder(book);
    if (book.metaSeq > cursor || metadataConflicts.includes("meta"))
      reply.meta = metaOf(book);
    // The counter is global, but a book's cursor only moves with the book's own changes, so a pass
    // over books that nobody touched changes nothing on the device.
    let latest = Math.max(cursor, book.metaSeq, book.orderSeq);
    for (const stored of book.items.values())
      latest = Math.max(latest, stored.seq);
    reply.cursor = latest;
    return [200, reply];
  }

  function newRecoveryCode(account) {
    const code = recoveryCode();
    account.recovery = recoveryHash(code);
    return code;
  }

  /** A reply that signs the browser in to the account with a new session cookie. */
  function signedIn(account, reply) {
    const value = token("qb-ses-");
    sessions.set(value, account.user.id);
    return [
      200,
      reply,
      {
        "set-cookie": `${SESSION_COOKIE}=${value}; Path=/; HttpOnly; SameSite=Lax`,
      },
    ];
  }

  /** The relying party is the page's own host: the browser checks it against the page's origin. */
  function relyingParty(req) {
    const host = String(req.headers.host ?? "127.0.0.1");
    return { rpID: host.replace(/:\d+$/, ""), origin: "http://" + host };
  }

  async function passkeyRoute(req, kind, step, body, who) {
    const server = await passkeyServer();
    const { rpID, origin } = relyingParty(req);
    if (kind === "passkey" && !who) return [401, {}];
    if (step === "options") {
      const ceremony = token("qb-cer-");
      let options;
      if (kind === "login") {
        options = await server.generateAuthenticationOptions({
          rpID,
          userVerification: "preferred",
        });
      } else {
        const account = kind === "passkey" ? who.account : null;
        const name = account
          ? account.user.name
          : String(body?.name ?? "").trim();
        options = await server.generateRegistrationOptions({
          rpName: "Quillborne",
          rpID,
          userName: name || "writer",
          userDisplayName: name,
          attestationType: "none",
          excludeCredentials: (account?.passkeys ?? []).map((key) => ({
            id: key.id,
          })),
          authenticatorSelection: {
            residentKey: "required",
            userVerification: "preferred",
          },
        });
      }
      ceremonies.set(ceremony, {
        kind,
        challenge: options.challenge,
        name: body?.name,
        accountId: who?.account.user.id,
      });
      return [
        200,
        options,
        {
          "set-cookie": `${CEREMONY_COOKIE}=${ceremony}; Path=/api/auth; HttpOnly; SameSite=Strict`,
        },
      ];
    }
    const ceremonyId = cookies(req).get(CEREMONY_COOKIE);
    const ceremony = ceremonyId ? ceremonies.get(ceremonyId) : undefined;
    if (!ceremony || ceremony.kind !== kind)
      return [400, { error: "no ceremony" }];
    ceremonies.delete(ceremonyId);
    const expected = {
      expectedChallenge: ceremony.challenge,
      expectedOrigin: origin,
      expectedRPID: rpID,
      requireUserVerification: false,
    };
    try {
      if (kind === "login") {
        const credentialId = body?.response?.id;
        const account = [...accounts.values()].find((candidate) =>
          candidate.passkeys.some((key) => key.id === credentialId),
        );
        if (!account) return [401, {}];
        const key = account.passkeys.find(
          (candidate) => candidate.id === credentialId,
        );
        const result = await server.verifyAuthenticationResponse({
          response: body.response,
          ...expected,
          credential: key,
        });
        if (!result.verified) return [401, {}];
        key.counter = result.authenticationInfo.newCounter;
        return signedIn(account, {});
      }
      const result = await server.verifyRegistrationResponse({
        response: body?.response,
        ...expected,
      });
      if (!result.verified || !result.registrationInfo) return [400, {}];
      const { credential } = result.registrationInfo;
      const key = {
        id: credential.id,
        publicKey: credential.publicKey,
        counter: credential.counter,
        transports: credential.transports,
      };
      if (kind === "passkey") {
        if (ceremony.accountId !== who.account.user.id) return [400, {}];
        who.account.passkeys.push(key);
        return [200, {}];
      }
      const account = accounts.get(
        addAccount({
          id: token("u-"),
          name: String(ceremony.name ?? "").trim(),
        }).id,
      );
      account.passkeys.push(key);
      return signedIn(account, { recoveryCode: newRecoveryCode(account) });
    } catch {
      return [400, { error: "passkey not verified" }];
    }
  }

  function segments(path) {
    try {
      return path.split("/").slice(1).map(decodeURIComponent);
    } catch {
      return null;
    }
  }

  async function route(req, method, path, body) {
    const parts = segments(path);
    if (!parts) return [400, { error: "bad path" }];
    const [, resource, id, action] = parts;
    const who = caller(req);
    if (resource === "auth") {
      if (id === "logout" && method === "POST") {
        if (who?.session) sessions.delete(who.session);
        if (who?.bearer) tokens.delete(who.bearer);
        return [
          200,
          {},
          {
            "set-cookie": `${SESSION_COOKIE}=; Path=/; HttpOnly; SameSite=Lax; Max-Age=0`,
          },
        ];
      }
      if (id === "desktop" && action === "code" && method === "POST") {
        if (!who) return [401, {}];
        const challenge = body?.challenge;
        if (
          typeof challenge !== "string" ||
          !/^[A-Za-z0-9_-]{43}$/.test(challenge)
        )
          return [400, {}];
        const code = token("qb-code-");
        desktopCodes.set(code, { challenge, accountId: who.account.user.id });
        return [200, { code }];
      }
      if (
        ["register", "login", "passkey"].includes(id) &&
        (action === "options" || action === "verify") &&
        method === "POST"
      ) {
        return passkeyRoute(req, id, action, body, who);
      }
      if (id === "recover" && method === "POST") {
        if (recoveryFailures >= MAX_RECOVERY_FAILURES) return [429, {}];
        const hash =
          typeof body?.code === "string" ? recoveryHash(body.code) : "";
        const account = [...accounts.values()].find(
          (candidate) => candidate.recovery === hash,
        );
        if (!account || hash === "") {
          recoveryFailures += 1;
          return [401, {}];
        }
        recoveryFailures = 0;
        return signedIn(account, { recoveryCode: newRecoveryCode(account) });
      }
      if (id === "google" && method === "POST") {
        const claims = readIdToken(body?.credential, google);
        if (!claims) return [401, {}];
        const owner = [...accounts.values()].find(
          (candidate) => candidate.googleSub === claims.sub,
        );
        if (who) {
          if (owner && owner !== who.account) return [409, {}];
          who.account.googleSub = claims.sub;
          return [200, { linked: true }];
        }
        if (owner) return signedIn(owner, {});
        const created = accounts.get(
          addAccount({ id: token("u-"), name: claims.name ?? "" }).id,
        );
        created.googleSub = claims.sub;
        return signedIn(created, { recoveryCode: newRecoveryCode(created) });
      }
      if (id === "desktop" && action === "token" && method === "POST") {
        const entry =
          typeof body?.code === "string"
            ? desktopCodes.get(body.code)
            : undefined;
        if (
          !entry ||
          typeof body.verifier !== "string" ||
          base64urlSha256(body.verifier) !== entry.challenge
        ) {
          return [400, { error: "invalid code" }];
        }
        desktopCodes.delete(body.code);
        const issued = token("qb-tok-");
        tokens.set(issued, entry.accountId);
        return [200, { token: issued }];
      }
      return [404, { error: "not modelled" }];
    }
    if (resource === "me" && parts.length === 2 && method === "GET") {
      return who
        ? [
            200,
            { user: who.account.user, google: who.account.googleSub !== null },
          ]
        : [401, {}];
    }
    if (resource !== "books") return [404, { error: "not found" }];
    if (!who) return [401, {}];
    const { account } = who;
    if (parts.length === 2 && method === "GET") {
      const books = [...account.books.values()]
        .filter((book) => !book.deleted)
        .map((book) => ({
          id: book.id,
          title: book.title,
          author: book.author,
        }));
      return [200, { books }];
    }
    if (parts.length === 3 && method === "DELETE" && id) {
      const book = account.books.get(id);
      if (book) book.deleted = true;
      else
        account.books.set(id, {
          id,
          deleted: true,
          items: new Map(),
          order: [],
        });
      return [200, {}];
    }
    if (parts.length === 4 && action === "sync" && method === "POST" && id) {
      const request = readSyncRequest(body);
      return request
        ? syncBook(account, id, request)
        : [400, { error: "bad sync request" }];
    }
    return [404, { error: "not found" }];
  }

  function serveStatic(res, path) {
    return serveFrontEnd(res, staticRoot, path);
  }

  function corsHeaders(req) {
    const origin = req.headers.origin;
    if (!origin || origin === service.url) return {};
    return { "access-control-allow-origin": origin, vary: "Origin" };
  }

  async function handle(req, res) {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const path = url.pathname;
    const method = req.method ?? "GET";
    if (!path.startsWith("/api/")) return serveStatic(res, path);
    if (method === "OPTIONS") {
      res.writeHead(204, {
        ...corsHeaders(req),
        "access-control-allow-methods": "GET, POST, DELETE",
        "access-control-allow-headers": "authorization, content-type",
        "access-control-max-age": "600",
      });
      return res.end();
    }
    const raw = await readAtRate(req, () => lineRate, { maxBytes: MAX_BODY });
    let body;
    if (raw.length > 0) {
      try {
        body = JSON.parse(raw.toString("utf8"));
      } catch {
        body = undefined;
      }
    }
    const entry = {
      method,
      path,
      headers: { ...req.headers },
      body,
      requestBytes: raw.length,
      receivedAt: Date.now(),
      status: 0,
      responseBytes: 0,
    };
    log.push(entry);

    const stall = stallRules.find(
      (rule) => !rule.used && matches(rule, method, path),
    );
    if (stall) stall.used = true;
    if (stall?.phase === "before" && !(await stall.hold(res))) return;

    const failing = failRules.find(
      (rule) => rule.count > 0 && matches(rule, method, path),
    );
    let status;
    let reply;
    let extra = {};
    if (failing) {
      failing.count -= 1;
      [status, reply] = [
        failing.status,
        failing.status === 401 ? {} : { error: "stand-in failure" },
      ];
    } else {
      [status, reply, extra = {}] = await route(req, method, path, body);
    }
    if (stall?.phase === "after" && !(await stall.hold(res))) return;

    const text = JSON.stringify(reply);
    entry.status = status;
    entry.responseBytes = Buffer.byteLength(text);
    res.writeHead(status, {
      "content-type": "application/json",
      ...corsHeaders(req),
      ...extra,
    });
    endAtRate(res, text, lineRate);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((error) => {
      if (!res.headersSent)
        res.writeHead(500, { "content-type": "text/plain" });
      res.end(String(error?.message ?? error));
    });
  });
  await new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(options.port ?? 0, "127.0.0.1", done);
  });
  const address = server.address();

  const service = {
    url: `http://127.0.0.1:${address.port}`,

    addAccount,

    /**
     * A signed-in browser session of the account, as a cookie for the service's origin; `fixed`
     * gives the session's value (the command line's --session), else a random one is made.
     */
    sessionCookie(accountId, fixed) {
      if (!accounts.has(accountId)) throw new Error("no account " + accountId);
      const value = fixed ?? token("qb-ses-");
      sessions.set(value, accountId);
      return {
        name: SESSION_COOKIE,
        value,
        url: service.url,
        httpOnly: true,
        sameSite: "Lax",
      };
    },

    /**
     * A fresh recovery code of the account (the old one stops working), so that a page can sign in
     * to it through the service's own sign-in request.
     */
    recoveryCode(accountId) {
      const account = accounts.get(accountId);
      if (!account) throw new Error("no account " + accountId);
      return newRecoveryCode(account);
    },

    /** The next `count` requests that match `method` and `path` (a prefix or a RegExp) get `status`. */
    fail({ status = 500, count = 1, method, path } = {}) {
      failRules.push({ status, count, method, path });
    },

    /**
     * Holds the next matching request, before the service applies it (`phase` "before") or after
     * it did and before the reply leaves ("after"). `reached` settles when the request is held;
     * `release()` lets it go on; `drop()` breaks the connection in the middle of the reply, so the
     * client gets no usable reply.
     */
    stall({ method, path, phase = "before" } = {}) {
      let reached;
      const arrived = new Promise((done) => (reached = done));
      let decide;
      const decided = new Promise((done) => (decide = done));
      const rule = {
        method,
        path,
        phase,
        used: false,
        async hold(res) {
          reached();
          const go = await decided;
          if (!go) {
            // Cut in the middle of the reply: a browser retries a request whose connection closed
            // before any reply byte came, so a plain close would not lose the reply.
            res.socket?.end(
              "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 1000\r\n\r\n{",
            );
            res.socket?.destroySoon?.();
          }
          return go;
        },
      };
      stallRules.push(rule);
      return {
        reached: arrived,
        release: () => decide(true),
        drop: () => decide(false),
      };
    },

    /** A slow line: request bodies are read, and replies written, at this many bytes a second; 0 for none. */
    setLineRate(bytesPerSecond) {
      lineRate = bytesPerSecond;
    },

    /** Every /api request so far (preflights aside), oldest first. */
    requests: () => log.slice(),
    clearLog: () => void log.splice(0),

    /** The stored state of one book: details, live order and items (tombstones included). */
    book(accountId, bookId) {
      const book = accounts.get(accountId)?.books.get(bookId);
      if (!book) return undefined;
      return {
        id: book.id,
        deleted: book.deleted,
        title: book.title,
        author: book.author,
        genre: book.genre,
        lang: book.lang,
        order: book.deleted ? [] : liveOrder(book),
        items: [...book.items.values()].map(wireItem),
      };
    },

    bookIds: (accountId) =>
      [...(accounts.get(accountId)?.books.values() ?? [])]
        .filter((b) => !b.deleted)
        .map((b) => b.id),

    cursor: () => changeCounter,

    stop() {
      for (const rule of stallRules) rule.used = true;
      server.closeAllConnections();
      return new Promise((done) => server.close(() => done()));
    },
  };
  return service;
}

async function main(args) {
  const options = { accounts: [] };
  const sessions = [];
  for (let at = 0; at < args.length; at += 1) {
    const flag = args[at];
    const value = args[at + 1];
    if (flag === "--port") options.port = Number(value);
    else if (flag === "--dist") options.staticDir = value;
    else if (flag === "--account") {
      const [id, name, fixed] = value.split(":");
      options.accounts.push({ id, name, token: fixed });
    } else if (flag === "--session") {
      const [id, fixed] = value.split(":");
      sessions.push({ id, fixed });
    } else throw new Error("unknown option " + flag);
    at += 1;
  }
  if (options.accounts.length === 0)
    options.accounts.push({
      id: "writer",
      name: "Writer",
      token: "qb-test-token",
    });
  const service = await startAccountService(options);
  for (const { id, fixed } of sessions) service.sessionCookie(id, fixed);
  process.stdout.write(service.url + "\n");
  createInterface({ input: process.stdin }).on("line", (line) => {
    const [command, status, count, method, path] = line.trim().split(/\s+/);
    if (command === "books") {
      const accountId = status;
      const books = service.bookIds(accountId).map((bookId) => {
        const book = service.book(accountId, bookId);
        const items = book.items.filter((item) => !item.deleted);
        return {
          id: book.id,
          title: book.title,
          author: book.author,
          items: items.map((item) => ({ kind: item.kind, title: item.title })),
        };
      });
      process.stdout.write("books " + JSON.stringify(books) + "\n");
    } else if (command === "fail") {
      service.fail({
        status: Number(status) || 500,
        count: Number(count) || 1,
        method,
        path,
      });
    }
  });
  const stop = () => service.stop().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

if (
  process.argv[1] &&
  resolve(process.argv[1]) === fileURLToPath(import.meta.url)
) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(String(error?.message ?? error) + "\n");
    process.exit(1);
  });
}
