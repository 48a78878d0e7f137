// The few Google Drive API v3 requests the Drive sync needs. Every request carries a token from the
// cache (never interactive) and has a limit on its silence; nothing is retried here: a failed request
// ends the pass, and the next pass repeats the work.
import { sendWithinLimit } from '../transferLimit';
import { AUTH, DriveError, TIMED_OUT, driveFailure, parseRetryAfter } from './failures';
import { clearGoogleToken, getGoogleToken } from './googleToken';
import { DRIVE_API_BASE, DRIVE_UPLOAD_BASE, FILE_FIELDS, FOLDER_MIME } from './driveSettings';
import { driveRequestLimit, withTimeLimit } from './timeLimit';

/** A Drive file with the fields the sync reads. */
export interface DriveFile {
  id: string;
  name: string;
  /** A decimal string, compared only for equality. */
  version: string;
  mimeType: string;
  size?: string;
  appProperties?: Record<string, string>;
}

/**
 * The metadata sent with a folder, a file or an upload; `parents` only when creating. Drive merges
 * application properties on update: a key set to null is removed from the file.
 */
export interface DriveMetadata {
  name?: string;
  mimeType?: string;
  appProperties?: Record<string, string | null>;
  parents?: string[];
}

export interface DriveRevision {
  id: string;
  version: string;
}

function discard(reply: Response): void {
  reply.body?.cancel().catch(() => undefined);
}

/** A refusal with the wait Drive asked for, so that the scheduler does not come back sooner. */
function failedReply(reply: Response): DriveError {
  discard(reply);
  return new DriveError(reply.status, parseRetryAfter(reply.headers.get('retry-after')));
}

function readJson<T>(reply: Response): Promise<T> {
  return reply.json() as Promise<T>;
}

/**
 * One request and the reading of its answer, failing as timed out once it has been silent for the
 * limit: an answer whose body stalls halfway holds a pass as surely as one that never starts, while
 * a big chapter going up or coming down on a slow line keeps its bytes moving and is not cut.
 */
function transfer<T>(
  address: string,
  request: RequestInit,
  read: (reply: Response) => Promise<T>,
): Promise<T> {
  return sendWithinLimit(driveRequestLimit(), () => driveFailure(TIMED_OUT), address, request, read);
}

/** Sends one request with the cached token and reads its answer with `read`. */
export async function driveFetch<T>(
  path: string,
  read: (reply: Response) => Promise<T>,
  request: RequestInit = {},
  base = DRIVE_API_BASE,
): Promise<T> {
  const token = await getGoogleToken(false);
  const headers = new Headers(request.headers);
  headers.set('authorization', 'Bearer ' + token);
  return transfer(base + path, { ...request, headers }, async (reply) => {
    if (reply.status === 401) {
      discard(reply);
      clearGoogleToken();
      throw driveFailure(AUTH);
    }
    if (reply.status < 200 || reply.status > 299) throw failedReply(reply);
    return read(reply);
  });
}

/** A Drive id as one path segment: an id from a listing or the trash queue never reaches another path. */
function filePath(id: string): string {
  return '/files/' + encodeURIComponent(id);
}

async function readRevision(reply: Response): Promise<DriveRevision> {
  const value = await readJson<{ id: string; version: string | number }>(reply);
  return { id: value.id, version: String(value.version) };
}

export async function driveList(query: string): Promise<DriveFile[]> {
  const files: DriveFile[] = [];
  let pageToken: string | undefined;
  do {
    const parameters = new URLSearchParams({
      q: query,
      pageSize: '1000',
      fields: `nextPageToken,files(${FILE_FIELDS})`,
      spaces: 'drive',
    });
    if (pageToken !== undefined) parameters.set('pageToken', pageToken);
    const reply = await driveFetch('/files?' + parameters.toString(), (answer) =>
      readJson<{ files?: DriveFile[]; nextPageToken?: string }>(answer),
    );
    if (reply.files) files.push(...reply.files);
    pageToken = reply.nextPageToken || undefined;
  } while (pageToken !== undefined);
  return files;
}

export async function driveCreateFolder(
  name: string,
  parent: string | null,
  appProperties: Record<string, string>,
): Promise<DriveFile> {
  const metadata: DriveMetadata = { name, mimeType: FOLDER_MIME };
  if (parent !== null) metadata.parents = [parent];
  metadata.appProperties = appProperties;
  return driveFetch('/files?fields=' + FILE_FIELDS, (reply) => readJson<DriveFile>(reply), {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(metadata),
  });
}

export async function drivePatch(
  id: string,
  fields: { name?: string; trashed?: true; appProperties?: Record<string, string | null> },
): Promise<DriveRevision> {
  return driveFetch(filePath(id) + '?fields=id,version', readRevision, {
    method: 'PATCH',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(fields),
  });
}

/** One file's own metadata, also when it lies in the Drive trash: where it is and whether it is trashed. */
export async function driveFileInfo(id: string): Promise<{ parents: string[]; trashed: boolean }> {
  const info = await driveFetch(filePath(id) + '?fields=parents,trashed', (reply) =>
    readJson<{ parents?: string[]; trashed?: boolean }>(reply),
  );
  return { parents: info.parents ?? [], trashed: info.trashed === true };
}

export function driveDownloadText(id: string): Promise<string> {
  return driveFetch(filePath(id) + '?alt=media', async (reply) =>
    new TextDecoder('utf-8').decode(await reply.arrayBuffer()),
  );
}

export function driveDownloadBlob(id: string): Promise<Blob> {
  return driveFetch(filePath(id) + '?alt=media', async (reply) => {
    const type = reply.headers.get('content-type') ?? '';
    return new Blob([await reply.arrayBuffer()], { type });
  });
}

function uploadAddress(id: string | null, uploadType: 'multipart' | 'resumable'): string {
  return (id === null ? '/files' : filePath(id)) + `?uploadType=${uploadType}&fields=id,version`;
}

export async function driveUploadMultipart(
  id: string | null,
  metadata: DriveMetadata,
  text: string,
  contentType: string,
): Promise<DriveRevision> {
  // The text is not searched for the boundary: a fresh random one per upload makes a clash remote.
  const boundary = 'qb' + Math.random().toString(36).slice(2);
  const body = [
    '--' + boundary,
    'Content-Type: application/json; charset=UTF-8',
    '',
    JSON.stringify(metadata),
    '--' + boundary,
    `Content-Type: ${contentType}; charset=UTF-8`,
    '',
    text,
    '--' + boundary + '--',
  ].join('\r\n');
  return driveFetch(
    uploadAddress(id, 'multipart'),
    readRevision,
    {
      method: id === null ? 'POST' : 'PATCH',
      headers: { 'content-type': 'multipart/related; boundary=' + boundary },
      body,
    },
    DRIVE_UPLOAD_BASE,
  );
}

export async function driveUploadResumable(
  id: string | null,
  metadata: DriveMetadata,
  blob: Blob,
): Promise<DriveRevision> {
  const type = blob.type || 'application/octet-stream';
  const location = await driveFetch(
    uploadAddress(id, 'resumable'),
    async (opened) => {
      const address = opened.headers.get('location');
      discard(opened);
      return address;
    },
    {
      method: id === null ? 'POST' : 'PATCH',
      headers: {
        'content-type': 'application/json; charset=UTF-8',
        'x-upload-content-type': type,
        'x-upload-content-length': String(blob.size),
      },
      body: JSON.stringify(metadata),
    },
    DRIVE_UPLOAD_BASE,
  );
  if (!location) throw new DriveError(500);
  // The session address is the authorisation of this upload; the token does not travel with it, and
  // a 401 here says nothing about the cached token.
  return transfer(location, { method: 'PUT', headers: { 'content-type': type }, body: blob }, (reply) => {
    if (reply.status < 200 || reply.status > 299) throw failedReply(reply);
    return readRevision(reply);
  });
}

/** The connected Google account's e-mail address, or empty when it cannot be had. */
export async function driveAccountEmail(token: string): Promise<string> {
  try {
    return await withTimeLimit(driveRequestLimit(), async (signal) => {
      const reply = await fetch(DRIVE_API_BASE + '/about?fields=user(emailAddress)', {
        headers: { authorization: 'Bearer ' + token },
        signal,
      });
      if (!reply.ok) return '';
      const about = await readJson<{ user?: { emailAddress?: unknown } }>(reply);
      return typeof about.user?.emailAddress === 'string' ? about.user.emailAddress : '';
    });
  } catch {
    return '';
  }
}
