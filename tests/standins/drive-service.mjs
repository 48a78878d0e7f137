// A stand-in for Google Drive API v3 and Google's browser token client: a real HTTP server on
// 127.0.0.1 that keeps everything in memory. Vitest and the end-to-end tests import it
// (`startDriveService`); the native window tests run it as a command, which prints its address on
// the first line of its output and serves until its input closes or it is told to stop:
//
//     node tests/standins/drive-service.mjs [--any-token EMAIL]
//
// With --any-token, a bearer token the stand-in never issued is taken as EMAIL's, so the tokens of
// the native Google stand-in reach that Drive space.
//
// What it models, as far as the Drive client relies on it:
// - Separate spaces per Google account: a token belongs to one account, and ids of another
//   account's files are unknown (404). Tokens expire (401) after their lifetime or on expireTokens().
// - Files with id, name, mimeType, parents, appProperties, trashed and a version that grows by one on
//   every change of a file's metadata or content. appProperties are merged on update; a key set to
//   null is deleted. A trashed folder trashes what it holds (recursively), without changing the
//   children's own records. Listings and searches see only what is in the answer to their query.
// - files.list with the query forms the sync sends: conjunctions ("and") of
//   'ID' in parents, mimeType='X' (or !=), name='X', trashed=true|false and
//   appProperties has { key='K' and value='V' }; string literals with \' and \\ escapes. Any other
//   query is refused with 400, so a value that breaks out of its literal is caught. Paging with
//   pageSize (at most 1000, or the cap set by setPageSize) and an opaque pageToken.
// - files.create (metadata only, for folders), files.get (metadata, trashed files included, or the
//   content with alt=media), files.update (metadata), multipart uploads (create and update) and
//   resumable uploads (a first request that answers a Location session address, then one PUT of
//   all bytes without authorization; the length must match x-upload-content-length).
// - Parents are not writable on update: a "parents" member in an update's metadata or an
//   addParents/removeParents parameter is refused with 403. Parents of a new file must be folders
//   of the same space (404 otherwise).
// - about with user(emailAddress).
// - The fields parameter picks the members of the answer (id, name, version, mimeType, size,
//   appProperties, parents, trashed; files(...) and nextPageToken in a listing).
// - CORS as Google answers it: any origin, the Location header exposed, preflights answered.
// - A log of every request (method, path, query, the bytes of its body and of its answer, when its
//   whole body had come, and whether the client closed the connection before the answer ended).
// - Switches: failNext (a status such as 401, 429, 500 or 503 for the next matching requests,
//   optionally with a Retry-After header), hangNext (the next matching requests are never answered,
//   or their answer stops after its headers, as a connection that stalls does),
//   setLatency (a delay before every answer), setLineRate (a slow line: request bodies read and
//   answers written at a set number of bytes a second), expireTokens, setPageSize.
// - Google's browser token client: GET /gsi/client is a small script that defines
//   google.accounts.oauth2 (initTokenClient with requestAccessToken, and revoke). A token request
//   asks this server for a token of the browser's Google account (setBrowserAccount); a silent
//   request (empty prompt) fails with "interaction_required" until an interactive one consented;
//   no browser account gives "access_denied".
//
// What it leaves out: real OAuth (tokens are opaque strings it hands out itself), scopes and
// per-file access rights of drive.file, shared drives, files.copy/delete/emptyTrash, changes and
// revisions, search by full text or dates, orderBy (listings come in creation order), chunked and
// resumed uploads (one PUT only, no Content-Range), quotas, ETags, gzip, batch requests and the
// exact wording of Google's error bodies.
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';
import { pathToFileURL } from 'node:url';
import { endAtRate, readAtRate } from './slow-line.mjs';

const FOLDER_MIME = 'application/vnd.google-apps.folder';
const ALL_FIELDS = ['id', 'name', 'version', 'mimeType', 'size', 'appProperties', 'parents', 'trashed'];

class Refusal extends Error {
  constructor(status, reason) {
    super(reason);
    this.status = status;
  }
}

function newId(prefix) {
  return prefix + randomBytes(12).toString('base64url');
}

// --- the query language -------------------------------------------------------------------------

function tokenize(query) {
  const tokens = [];
  let i = 0;
  while (i < query.length) {
    const c = query[i];
    if (/\s/.test(c)) {
      i++;
    } else if (c === "'") {
      let value = '';
      i++;
      for (;;) {
        if (i >= query.length) throw new Refusal(400, 'Invalid Value: unterminated string');
        const d = query[i];
        if (d === '\\') {
          const next = query[i + 1];
          if (next !== "'" && next !== '\\') throw new Refusal(400, 'Invalid Value: bad escape');
          value += next;
          i += 2;
        } else if (d === "'") {
          i++;
          break;
        } else {
          value += d;
          i++;
        }
      }
      tokens.push({ string: value });
    } else if (c === '!' && query[i + 1] === '=') {
      tokens.push({ op: '!=' });
      i += 2;
    } else if ('={}'.includes(c)) {
      tokens.push({ op: c });
      i++;
    } else {
      const word = /^[A-Za-z]+/.exec(query.slice(i));
      if (!word) throw new Refusal(400, 'Invalid Value: unexpected character');
      tokens.push({ word: word[0] });
      i += word[0].length;
    }
  }
  return tokens;
}

/** Parses a query into a predicate over a file and its space. */
function parseQuery(query) {
  const tokens = tokenize(query);
  let at = 0;
  const fail = () => {
    throw new Refusal(400, 'Invalid Value: query');
  };
  const word = (w) => (tokens[at]?.word === w ? (at++, true) : fail());
  const op = (o) => (tokens[at]?.op === o ? (at++, true) : fail());
  const string = () => (typeof tokens[at]?.string === 'string' ? tokens[at++].string : fail());
  const terms = [];
  for (;;) {
    const token = tokens[at];
    if (token === undefined) fail();
    if (typeof token.string === 'string') {
      const parent = string();
      word('in');
      word('parents');
      terms.push((file) => file.parents.includes(parent));
    } else if (token.word === 'mimeType' || token.word === 'name') {
      const field = token.word;
      at++;
      const negate = tokens[at]?.op === '!=';
      if (negate) at++;
      else op('=');
      const value = string();
      terms.push((file) => (file[field] === value) !== negate);
    } else if (token.word === 'trashed') {
      at++;
      op('=');
      const value = tokens[at]?.word;
      if (value !== 'true' && value !== 'false') fail();
      at++;
      terms.push((file, space) => space.isTrashed(file) === (value === 'true'));
    } else if (token.word === 'appProperties') {
      at++;
      word('has');
      op('{');
      word('key');
      op('=');
      const key = string();
      word('and');
      word('value');
      op('=');
      const value = string();
      op('}');
      terms.push((file) => Object.hasOwn(file.appProperties, key) && file.appProperties[key] === value);
    } else {
      fail();
    }
    if (at === tokens.length) break;
    word('and');
  }
  return (file, space) => terms.every((term) => term(file, space));
}

// --- one Google account's Drive -----------------------------------------------------------------

class Space {
  constructor(email) {
    this.email = email;
    this.rootId = newId('root-');
    this.files = new Map();
  }

  get(id) {
    const file = this.files.get(id);
    if (!file) throw new Refusal(404, `File not found: ${id}.`);
    return file;
  }

  isTrashed(file, seen = new Set()) {
    if (file.trashed) return true;
    if (seen.has(file.id)) return false;
    seen.add(file.id);
    return file.parents.some((id) => {
      const parent = this.files.get(id);
      return parent !== undefined && this.isTrashed(parent, seen);
    });
  }

  create(metadata, content, contentType) {
    if (metadata.parents !== undefined && !Array.isArray(metadata.parents)) throw new Refusal(400, 'parents');
    const parents = metadata.parents ?? [this.rootId];
    for (const id of parents) {
      if (id === this.rootId) continue;
      if (this.get(id).mimeType !== FOLDER_MIME) throw new Refusal(400, 'A parent is not a folder.');
    }
    const file = {
      id: newId('f'),
      name: typeof metadata.name === 'string' ? metadata.name : 'Untitled',
      mimeType: metadata.mimeType || contentType || 'application/octet-stream',
      parents: [...parents],
      appProperties: {},
      trashed: metadata.trashed === true,
      version: 1,
      content: content ?? Buffer.alloc(0),
    };
    mergeProperties(file, metadata.appProperties);
    this.files.set(file.id, file);
    return file;
  }

  update(file, metadata, content, contentType) {
    if (metadata.parents !== undefined) throw new Refusal(403, 'The parents field is not directly writable.');
    if (typeof metadata.name === 'string') file.name = metadata.name;
    if (typeof metadata.mimeType === 'string') file.mimeType = metadata.mimeType;
    else if (content !== undefined && contentType) file.mimeType = contentType;
    if (typeof metadata.trashed === 'boolean') file.trashed = metadata.trashed;
    mergeProperties(file, metadata.appProperties);
    if (content !== undefined) file.content = content;
    file.version += 1;
    return file;
  }
}

function mergeProperties(file, properties) {
  if (properties === undefined || properties === null) return;
  for (const [key, value] of Object.entries(properties)) {
    if (value === null) delete file.appProperties[key];
    else file.appProperties[key] = String(value);
  }
}

function present(file, space, fields) {
  const out = {};
  for (const field of fields) {
    if (field === 'version') out.version = String(file.version);
    else if (field === 'size') {
      if (file.mimeType !== FOLDER_MIME) out.size = String(file.content.length);
    } else if (field === 'appProperties') {
      if (Object.keys(file.appProperties).length > 0) out.appProperties = { ...file.appProperties };
    } else if (field === 'trashed') out.trashed = space.isTrashed(file);
    else if (field === 'parents') out.parents = [...file.parents];
    else if (ALL_FIELDS.includes(field)) out[field] = file[field];
  }
  return out;
}

/** The members a `fields` parameter asks for, at its top level or inside files(...). */
function fieldList(parameter, inside) {
  if (!parameter) return ['id', 'name', 'mimeType'];
  const text = inside ? (/files\(([^)]*)\)/.exec(parameter)?.[1] ?? '') : parameter;
  return text
    .split(',')
    .map((field) => field.trim())
    .filter(Boolean);
}

// --- requests -----------------------------------------------------------------------------------

function parseJson(buffer) {
  if (buffer.length === 0) return {};
  try {
    const value = JSON.parse(buffer.toString('utf8'));
    if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error('not an object');
    return value;
  } catch {
    throw new Refusal(400, 'Invalid JSON payload.');
  }
}

/** Splits a multipart/related body into its metadata and its content. */
function parseMultipart(contentType, body) {
  const boundary = /boundary=("?)([^";]+)\1/.exec(contentType ?? '')?.[2];
  if (!boundary) throw new Refusal(400, 'Missing boundary.');
  const text = body.toString('latin1');
  const delimiter = '--' + boundary;
  if (!text.startsWith(delimiter + '\r\n')) throw new Refusal(400, 'Malformed multipart body.');
  const parts = [];
  let at = delimiter.length + 2;
  for (;;) {
    const next = text.indexOf('\r\n' + delimiter, at);
    if (next < 0) throw new Refusal(400, 'Malformed multipart body.');
    const headerEnd = text.indexOf('\r\n\r\n', at);
    if (headerEnd < 0 || headerEnd > next) throw new Refusal(400, 'Malformed multipart part.');
    const headers = text.slice(at, headerEnd);
    parts.push({
      type: /content-type:\s*([^\r\n]*)/i.exec(headers)?.[1] ?? '',
      bytes: body.subarray(headerEnd + 4, next),
    });
    at = next + 2 + delimiter.length;
    if (text.startsWith('--', at)) break;
    if (!text.startsWith('\r\n', at)) throw new Refusal(400, 'Malformed multipart body.');
    at += 2;
  }
  if (parts.length !== 2) throw new Refusal(400, 'A multipart upload has exactly two parts.');
  return {
    metadata: parseJson(parts[0].bytes),
    content: Buffer.from(parts[1].bytes),
    contentType: parts[1].type.split(';')[0].trim(),
  };
}

function identityScript(origin) {
  return `(function () {
  var origin = ${JSON.stringify(origin)};
  function ask(path, body) {
    return fetch(origin + path, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) })
      .then(function (reply) { return reply.json(); });
  }
  window.google = window.google || {};
  window.google.accounts = window.google.accounts || {};
  window.google.accounts.oauth2 = {
    initTokenClient: function (config) {
      return {
        requestAccessToken: function (options) {
          var prompt = (options && options.prompt) || '';
          ask('/standin/gsi/token', { client_id: config.client_id, scope: config.scope, prompt: prompt }).then(
            function (answer) {
              if (answer.error) config.error_callback({ type: answer.error });
              else config.callback(answer);
            },
            function () { config.error_callback({ type: 'popup_failed_to_open' }); }
          );
        }
      };
    },
    revoke: function (token, done) {
      ask('/standin/gsi/revoke', { token: token }).then(function () { if (done) done({ successful: true }); });
    }
  };
})();
`;
}

export async function startDriveService(options = {}) {
  const spaces = new Map();
  const tokens = new Map();
  const sessions = new Map();
  const failures = [];
  const hangs = [];
  const requests = [];
  const browser = { account: null, consented: false, expiresIn: 3600, revoked: [] };
  let latency = 0;
  let lineRate = 0;
  let pageCap = 1000;
  let baseUrl = '';

  const spaceOf = (email) => {
    if (!spaces.has(email)) spaces.set(email, new Space(email));
    return spaces.get(email);
  };

  const tokenFor = (email, lifetimeSeconds = 3600) => {
    const token = 'ya29.standin-' + randomBytes(18).toString('base64url');
    tokens.set(token, { email, expiry: Date.now() + lifetimeSeconds * 1000 });
    spaceOf(email);
    return token;
  };

  const authorise = (request) => {
    const match = /^Bearer (.+)$/.exec(request.headers.authorization ?? '');
    if (!match) throw new Refusal(401, 'Request is missing required authentication credential.');
    let entry = tokens.get(match[1]);
    if (!entry && options.anyToken) {
      entry = { email: options.anyToken, expiry: Infinity };
      tokens.set(match[1], entry);
    }
    if (!entry || Date.now() >= entry.expiry) throw new Refusal(401, 'Invalid Credentials');
    return spaceOf(entry.email);
  };

  /** Takes one turn of the first switch in `list` that matches the request, if any. */
  const takeSwitch = (list, method, path) => {
    const index = list.findIndex(
      (entry) =>
        (!entry.method || entry.method === method) &&
        (!entry.path || (entry.path instanceof RegExp ? entry.path.test(path) : path.includes(entry.path))),
    );
    if (index < 0) return undefined;
    const entry = list[index];
    entry.times -= 1;
    if (entry.times <= 0) list.splice(index, 1);
    return entry;
  };

  async function handle(request, url, body) {
    const method = request.method;
    const path = url.pathname;
    const query = url.searchParams;

    if (method === 'GET' && path === '/gsi/client') {
      return { status: 200, type: 'text/javascript; charset=utf-8', body: identityScript(baseUrl) };
    }
    if (method === 'POST' && path === '/standin/gsi/token') {
      const ask = parseJson(body);
      if (!browser.account) return { json: { error: 'access_denied' } };
      if (ask.prompt === '' && !browser.consented) return { json: { error: 'interaction_required' } };
      browser.consented = true;
      const answer = { access_token: tokenFor(browser.account, browser.expiresIn ?? 3600), scope: ask.scope };
      if (browser.expiresIn !== null) answer.expires_in = browser.expiresIn;
      return { json: answer };
    }
    if (method === 'POST' && path === '/standin/gsi/revoke') {
      const { token } = parseJson(body);
      browser.revoked.push(token);
      tokens.delete(token);
      browser.consented = false;
      return { json: {} };
    }

    // The resumable session address is its own authorisation.
    if (method === 'PUT' && query.has('upload_id')) {
      const session = sessions.get(query.get('upload_id'));
      if (!session) throw new Refusal(404, 'Upload session not found.');
      if (body.length !== session.length)
        throw new Refusal(400, 'The length does not match the announced one.');
      sessions.delete(query.get('upload_id'));
      const space = spaceOf(session.email);
      const file =
        session.fileId === null
          ? space.create(session.metadata, body, session.contentType)
          : space.update(space.get(session.fileId), session.metadata, body, session.contentType);
      return { json: present(file, space, fieldList(session.fields, false)) };
    }

    const space = authorise(request);
    if (query.has('addParents') || query.has('removeParents')) {
      throw new Refusal(403, 'Parents cannot be changed by this request.');
    }

    if (method === 'GET' && path === '/drive/v3/about') {
      return { json: { kind: 'drive#about', user: { kind: 'drive#user', emailAddress: space.email } } };
    }

    if (method === 'GET' && path === '/drive/v3/files') {
      const matches = parseQuery(query.get('q') ?? 'trashed=false');
      const size = Math.min(Number(query.get('pageSize')) || 100, 1000, pageCap);
      const start = query.has('pageToken')
        ? Number(Buffer.from(query.get('pageToken'), 'base64url').toString())
        : 0;
      if (!Number.isInteger(start) || start < 0) throw new Refusal(400, 'Invalid pageToken.');
      const all = [...space.files.values()].filter((file) => matches(file, space));
      const page = all.slice(start, start + size);
      const answer = {
        files: page.map((file) => present(file, space, fieldList(query.get('fields'), true))),
      };
      if (start + size < all.length)
        answer.nextPageToken = Buffer.from(String(start + size)).toString('base64url');
      return { json: answer };
    }

    if (method === 'POST' && path === '/drive/v3/files') {
      const file = space.create(parseJson(body));
      return { json: present(file, space, fieldList(query.get('fields'), false)) };
    }

    const fileMatch = /^\/drive\/v3\/files\/([^/]+)$/.exec(path);
    if (fileMatch) {
      const file = space.get(decodeURIComponent(fileMatch[1]));
      if (method === 'GET' && query.get('alt') === 'media') {
        if (file.mimeType === FOLDER_MIME)
          throw new Refusal(403, 'Only files with binary content can be downloaded.');
        return { status: 200, type: file.mimeType, body: file.content };
      }
      if (method === 'GET') return { json: present(file, space, fieldList(query.get('fields'), false)) };
      if (method === 'PATCH') {
        space.update(file, parseJson(body));
        return { json: present(file, space, fieldList(query.get('fields'), false)) };
      }
    }

    const uploadMatch = /^\/upload\/drive\/v3\/files(?:\/([^/]+))?$/.exec(path);
    if (uploadMatch && (method === 'POST' || method === 'PATCH')) {
      const fileId = uploadMatch[1] === undefined ? null : decodeURIComponent(uploadMatch[1]);
      if ((method === 'POST') !== (fileId === null)) throw new Refusal(404, 'Not found.');
      const target = fileId === null ? null : space.get(fileId);
      const uploadType = query.get('uploadType');
      if (uploadType === 'multipart') {
        const { metadata, content, contentType } = parseMultipart(request.headers['content-type'], body);
        const file = target
          ? space.update(target, metadata, content, contentType)
          : space.create(metadata, content, contentType);
        return { json: present(file, space, fieldList(query.get('fields'), false)) };
      }
      if (uploadType === 'resumable') {
        const metadata = parseJson(body);
        if (target && metadata.parents !== undefined)
          throw new Refusal(403, 'The parents field is not directly writable.');
        const length = Number(request.headers['x-upload-content-length']);
        if (!Number.isInteger(length) || length < 0)
          throw new Refusal(400, 'Missing x-upload-content-length.');
        const uploadId = newId('u');
        sessions.set(uploadId, {
          email: space.email,
          fileId,
          metadata,
          contentType: String(request.headers['x-upload-content-type'] ?? ''),
          length,
          fields: query.get('fields'),
        });
        const location = new URL(path, baseUrl);
        location.searchParams.set('uploadType', 'resumable');
        location.searchParams.set('upload_id', uploadId);
        return { status: 200, headers: { location: location.href }, body: '' };
      }
      throw new Refusal(400, 'Unknown uploadType.');
    }

    throw new Refusal(404, 'Not found.');
  }

  const server = createServer(async (request, response) => {
    const cors = {
      'access-control-allow-origin': '*',
      'access-control-expose-headers': 'Location, Content-Length, Content-Type, Retry-After',
    };
    if (request.method === 'OPTIONS') {
      response.writeHead(204, {
        ...cors,
        'access-control-allow-methods': 'GET, POST, PATCH, PUT, DELETE',
        'access-control-allow-headers':
          'authorization, content-type, x-upload-content-type, x-upload-content-length',
        'access-control-max-age': '600',
      });
      response.end();
      return;
    }
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    let reply;
    let logged;
    try {
      const body = await readAtRate(request, () => lineRate);
      logged = {
        method: request.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        requestBytes: body.length,
        responseBytes: 0,
        receivedAt: Date.now(),
      };
      requests.push(logged);
      response.on('close', () => {
        if (!response.writableFinished) logged.aborted = true;
      });
      if (latency > 0) await new Promise((resolve) => setTimeout(resolve, latency));
      const hang = takeSwitch(hangs, request.method, url.pathname);
      if (hang !== undefined && !hang.afterHeaders) return;
      const failure = takeSwitch(failures, request.method, url.pathname);
      if (failure !== undefined) {
        const refusal = new Refusal(failure.status, 'Injected failure.');
        if (failure.retryAfter !== undefined) refusal.headers = { 'retry-after': String(failure.retryAfter) };
        throw refusal;
      }
      reply = await handle(request, url, body);
      if (hang !== undefined) {
        // The request was carried out; its answer starts and never ends.
        response.writeHead(reply.status ?? 200, { ...cors, 'content-type': 'application/json; charset=UTF-8' });
        response.write('{');
        return;
      }
    } catch (error) {
      const status = error instanceof Refusal ? error.status : 500;
      reply = { status, json: { error: { code: status, message: String(error.message) } } };
      if (error instanceof Refusal && error.headers) reply.headers = error.headers;
    }
    const headers = { ...cors, ...(reply.headers ?? {}) };
    if (reply.json !== undefined) {
      const text = JSON.stringify(reply.json);
      if (logged) logged.responseBytes = Buffer.byteLength(text);
      response.writeHead(reply.status ?? 200, {
        ...headers,
        'content-type': 'application/json; charset=UTF-8',
      });
      endAtRate(response, text, lineRate);
    } else {
      if (reply.type) headers['content-type'] = reply.type;
      if (logged) logged.responseBytes = Buffer.byteLength(reply.body ?? '');
      response.writeHead(reply.status ?? 200, headers);
      endAtRate(response, reply.body, lineRate);
    }
  });

  await new Promise((resolve) => server.listen(options.port ?? 0, '127.0.0.1', resolve));
  baseUrl = `http://127.0.0.1:${server.address().port}`;

  const fileRecord = (space, file) => ({
    ...present(file, space, ALL_FIELDS),
    content: Buffer.from(file.content),
  });

  return {
    baseUrl,
    /** Hands out an access token for a Google account's space. */
    tokenFor,
    /** Every token issued so far is refused with 401 from now on. */
    expireTokens() {
      for (const entry of tokens.values()) entry.expiry = 0;
    },
    /**
     * The next `times` requests matching method and path (substring or RegExp) get `status`, with
     * `retryAfter` (seconds or an HTTP date) as their Retry-After header when given.
     */
    failNext({ status, times = 1, method, path, retryAfter }) {
      failures.push({ status, times, method, path, retryAfter });
    },
    /**
     * The next `times` requests matching method and path (as for failNext) are never answered: the
     * connection stays open until the client gives up or the service stops. With `afterHeaders`
     * the request is carried out and its answer stops after the headers and the first byte.
     */
    hangNext({ times = 1, method, path, afterHeaders = false }) {
      hangs.push({ times, method, path, afterHeaders });
    },
    setLatency(ms) {
      latency = ms;
    },
    /** A slow line: request bodies are read, and answers written, at this many bytes a second; 0 for none. */
    setLineRate(bytesPerSecond) {
      lineRate = bytesPerSecond;
    },
    /** Caps every listing page, so that paging shows with a handful of files. */
    setPageSize(size) {
      pageCap = size;
    },
    /** The Google account that the stand-in token client signs in, or null for a refused sign-in. */
    setBrowserAccount(email, { consented = false, expiresIn = 3600 } = {}) {
      browser.account = email;
      browser.consented = consented;
      browser.expiresIn = expiresIn;
    },
    revokedTokens: () => [...browser.revoked],
    requests,
    /** Every file of an account's space, trashed ones included, with its content. */
    files(email) {
      const space = spaceOf(email);
      return [...space.files.values()].map((file) => fileRecord(space, file));
    },
    file(email, id) {
      const space = spaceOf(email);
      return fileRecord(space, space.get(id));
    },
    /** Adds a file or folder as another device would. */
    putFile(email, { content, ...metadata }) {
      const space = spaceOf(email);
      const bytes = content === undefined ? undefined : Buffer.from(content);
      return fileRecord(space, space.create(metadata, bytes, metadata.mimeType));
    },
    /** Changes a file as another device would: metadata (parents included) and content. */
    changeFile(email, id, { content, parents, ...metadata }) {
      const space = spaceOf(email);
      const file = space.get(id);
      if (parents !== undefined) file.parents = [...parents];
      space.update(
        file,
        metadata,
        content === undefined ? undefined : Buffer.from(content),
        metadata.mimeType,
      );
      return fileRecord(space, file);
    },
    /** Removes a file for good, as emptying Drive's trash would. */
    deleteFile(email, id) {
      spaceOf(email).files.delete(id);
    },
    stop() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const at = process.argv.indexOf('--any-token');
  const service = await startDriveService({ anyToken: at > 0 ? process.argv[at + 1] : undefined });
  process.stdout.write(service.baseUrl + '\n');
  const stop = () => service.stop().then(() => process.exit(0));
  process.stdin.on('end', stop);
  process.stdin.resume();
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}
