import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DriveService } from '../../../tests/standins/drive-service.mjs';
import { WRITER, installStandInShell, useStandInDrive, type StandInShell } from './testStandIn';

let drive: DriveService;
let shell: StandInShell;
let client: typeof import('./engine');

beforeAll(async () => {
  drive = await useStandInDrive();
  client = await import('./engine');
});

afterAll(async () => {
  shell?.remove();
  await drive.stop();
});

beforeEach(() => {
  shell?.remove();
  shell = installStandInShell(drive);
  client.clearGoogleToken();
  drive.setPageSize(1000);
});

const folderOf = (name: string, parent: string | null = null) =>
  client.driveCreateFolder(name, parent, { qbBook: name });

describe('the Drive client against the stand-in Drive', () => {
  it('joins every page of a listing in the order received', async () => {
    const root = await folderOf('paged');
    for (let i = 0; i < 5; i++) await folderOf('child' + i, root.id);
    drive.setPageSize(2);
    const before = drive.requests.length;
    const files = await client.driveList(client.childFoldersQuery(root.id));
    expect(files.map((file) => file.name)).toEqual(['child0', 'child1', 'child2', 'child3', 'child4']);
    const lists = drive.requests.slice(before);
    expect(lists).toHaveLength(3);
    expect(lists[0].query).toMatchObject({ pageSize: '1000', spaces: 'drive' });
    expect(lists[0].query.pageToken).toBeUndefined();
    expect(lists[1].query.pageToken).toBeTruthy();
    expect(Object.keys(files[0]).sort()).toEqual(['appProperties', 'id', 'mimeType', 'name', 'version']);
  });

  it('finds a root folder whose owner id holds quotes and backslashes, and no other', async () => {
    const owner = "o'b\\r' or name!='";
    const root = await client.driveCreateFolder('Quillborne', null, { qbRoot: client.rootValue(owner) });
    await client.driveCreateFolder('Quillborne', null, { qbRoot: 'acct:o' });
    const found = await client.driveList(client.rootFolderQuery(client.rootValue(owner)));
    expect(found.map((file) => file.id)).toEqual([root.id]);
  });

  it('creates and updates a text file in one multipart request each', async () => {
    const folder = await folderOf('texts');
    const text = '# Fırtına 🌧\r\n\r\n--qb not a boundary\n';
    const created = await client.driveUploadMultipart(
      null,
      {
        name: '01-Fırtına.md',
        mimeType: 'text/markdown',
        appProperties: { qbId: 'c1' },
        parents: [folder.id],
      },
      text,
      'text/markdown',
    );
    expect(await client.driveDownloadText(created.id)).toBe(text);
    const stored = drive.file(WRITER, created.id);
    expect(stored).toMatchObject({
      name: '01-Fırtına.md',
      parents: [folder.id],
      appProperties: { qbId: 'c1' },
    });

    const updated = await client.driveUploadMultipart(
      created.id,
      { name: '02-Rain.md', mimeType: 'text/markdown', appProperties: { qbId: 'c1', qbConflict: '1' } },
      'new',
      'text/markdown',
    );
    expect(updated.id).toBe(created.id);
    expect(Number(updated.version)).toBeGreaterThan(Number(created.version));
    expect(drive.file(WRITER, created.id)).toMatchObject({
      name: '02-Rain.md',
      appProperties: { qbId: 'c1', qbConflict: '1' },
      parents: [folder.id],
    });
    expect(await client.driveDownloadText(created.id)).toBe('new');
  });

  it('uploads a blob in a resumable session and downloads it with its type', async () => {
    const folder = await folderOf('blobs');
    const bytes = new Uint8Array([0, 255, 1, 254, 137, 80, 78, 71]);
    const created = await client.driveUploadResumable(
      null,
      { name: 'kapak.png', mimeType: 'image/png', appProperties: { qbKind: 'cover' }, parents: [folder.id] },
      new Blob([bytes], { type: 'image/png' }),
    );
    const put = drive.requests.findLast((request) => request.method === 'PUT');
    expect(put?.query.upload_id).toBeTruthy();
    const blob = await client.driveDownloadBlob(created.id);
    expect(blob.type).toBe('image/png');
    expect(new Uint8Array(await blob.arrayBuffer())).toEqual(bytes);

    const replaced = await client.driveUploadResumable(
      created.id,
      { name: 'kapak.jpg', mimeType: 'image/jpeg' },
      new Blob([new Uint8Array([1, 2, 3])], { type: 'image/jpeg' }),
    );
    expect(replaced.id).toBe(created.id);
    expect(drive.file(WRITER, created.id)).toMatchObject({
      name: 'kapak.jpg',
      mimeType: 'image/jpeg',
      size: '3',
    });
  });

  it('renames and trashes with drivePatch; a trashed folder hides what it holds', async () => {
    const folder = await folderOf('trashme');
    const inner = await client.driveUploadMultipart(
      null,
      { name: 'a.md', parents: [folder.id] },
      'a',
      'text/markdown',
    );
    const renamed = await client.drivePatch(folder.id, { name: 'Renamed' });
    expect(renamed.id).toBe(folder.id);
    await client.drivePatch(folder.id, { trashed: true });
    expect(await client.driveList(client.childrenQuery(folder.id))).toEqual([]);
    expect(await client.driveFileInfo(inner.id)).toEqual({ parents: [folder.id], trashed: true });
  });

  it.each([
    ['a missing file', 404, () => client.drivePatch('no-such-file', { trashed: true })],
    ['a server failure', 503, () => client.driveList(client.childrenQuery('x'))],
    ['a rate limit', 429, () => client.driveDownloadText('x')],
  ])('reports %s as a DriveError with its status', async (_label, status, request) => {
    if (status !== 404) drive.failNext({ status });
    const failure = await request().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(client.DriveError);
    expect(failure).toMatchObject({ status, message: `drive ${status}` });
  });

  it('forgets a token Drive refuses and asks the shell again once', async () => {
    await client.driveList(client.childrenQuery('x'));
    await client.driveList(client.childrenQuery('x'));
    expect(shell.calls).toEqual([false]);
    drive.expireTokens();
    await expect(client.driveList(client.childrenQuery('x'))).rejects.toThrow(/^auth$/);
    await client.driveList(client.childrenQuery('x'));
    await client.driveList(client.childrenQuery('x'));
    expect(shell.calls).toEqual([false, false]);
  });

  it('reports a 401 on the upload session as a DriveError and keeps the cached token', async () => {
    const folder = await folderOf('session');
    drive.failNext({ status: 401, method: 'PUT' });
    const failure = await client
      .driveUploadResumable(null, { name: 'x', parents: [folder.id] }, new Blob(['x']))
      .catch((error: unknown) => error);
    expect(failure).toMatchObject({ status: 401 });
    await client.driveList(client.childrenQuery(folder.id));
    expect(shell.calls).toEqual([false]);
  });

  it('carries the wait that Drive asks for with a refusal, on requests and on the upload session', async () => {
    const folder = await folderOf('busy');
    drive.failNext({ status: 429, method: 'GET', retryAfter: 7 });
    await expect(client.driveList(client.childrenQuery(folder.id))).rejects.toMatchObject({
      status: 429,
      retryAfterMs: 7000,
    });
    drive.failNext({ status: 503, method: 'PUT', retryAfter: 2 });
    await expect(
      client.driveUploadResumable(null, { name: 'x', parents: [folder.id] }, new Blob(['x'])),
    ).rejects.toMatchObject({ status: 503, retryAfterMs: 2000 });
    drive.failNext({ status: 500, method: 'GET' });
    await expect(client.driveList(client.childrenQuery(folder.id))).rejects.toMatchObject({
      status: 500,
      retryAfterMs: undefined,
    });
  });

  it('fails with DriveError 500 when no upload address comes back', async () => {
    drive.failNext({ status: 200, path: '/upload/' });
    await expect(client.driveUploadResumable(null, { name: 'x' }, new Blob(['x']))).rejects.toMatchObject({
      status: 500,
    });
  });

  describe('a request that gets no whole answer in time', () => {
    // The limit is shortened only around the request that stalls: the set-up's own requests keep
    // the full limit, however slow the machine.
    afterEach(() => client.setDriveRequestLimit());

    const stalled = async <T>(request: () => Promise<T>) => {
      client.setDriveRequestLimit(300);
      return request().catch((error: unknown) => error);
    };

    it.each([
      [
        'a listing that never answers',
        { method: 'GET', path: '/drive/v3/files' },
        () => client.driveList(client.childrenQuery('x')),
      ],
      [
        'a download whose body stops halfway',
        { method: 'GET', afterHeaders: true },
        (id: string) => client.driveDownloadText(id),
      ],
      [
        'an upload that never answers',
        { method: 'PATCH', path: '/upload/' },
        (id: string) => client.driveUploadMultipart(id, { name: 'a.md' }, 'changed', 'text/markdown'),
      ],
      [
        'an upload carried out whose answer stops',
        { method: 'PATCH', path: '/upload/', afterHeaders: true },
        (id: string) => client.driveUploadMultipart(id, { name: 'a.md' }, 'changed', 'text/markdown'),
      ],
      [
        'a rename that never answers',
        { method: 'PATCH', path: '/drive/v3/files' },
        (id: string) => client.drivePatch(id, { name: 'b.md' }),
      ],
      [
        'the bytes of a resumable upload',
        { method: 'PUT' },
        (id: string) => client.driveUploadResumable(id, { name: 'a.bin' }, new Blob(['bytes'])),
      ],
    ])('%s fails as timed out', async (_label, hang, request: (id: string) => Promise<unknown>) => {
      const folder = await folderOf('stall');
      const file = await client.driveUploadMultipart(
        null,
        { name: 'a.md', parents: [folder.id] },
        'text',
        'text/markdown',
      );
      drive.hangNext(hang);
      const sent = drive.requests.length;
      const failure = await stalled(() => request(file.id));
      expect(client.isDriveFailure(failure, client.TIMED_OUT)).toBe(true);
      // The request is given up, not left running: an answer that comes later is never read.
      const held = drive.requests.slice(sent).find((entry) => entry.method === hang.method);
      await vi.waitFor(() => expect(held?.aborted).toBe(true));
      // The next request is sent and answered as if nothing had happened.
      client.setDriveRequestLimit();
      expect(await client.driveList(client.childrenQuery(folder.id))).toHaveLength(1);
    });

    it('the e-mail of a connection whose about request never answers is empty', async () => {
      drive.hangNext({ path: '/about' });
      expect(await stalled(() => client.driveAccountEmail(drive.tokenFor(WRITER)))).toBe('');
    });
  });

  it('keeps each Google account in its own Drive', async () => {
    const mine = await folderOf('mine');
    shell.account = 'other@example.com';
    client.clearGoogleToken();
    await expect(client.drivePatch(mine.id, { name: 'theirs' })).rejects.toMatchObject({ status: 404 });
    expect(await client.driveAccountEmail(drive.tokenFor('other@example.com'))).toBe('other@example.com');
    expect(await client.driveAccountEmail('not-a-token')).toBe('');
  });

  it('merges appProperties on update, a null deleting a key, and refuses parents there', async () => {
    const folder = await folderOf('props');
    const patch = (body: unknown, query = '') =>
      client.driveFetch(`/files/${folder.id}?fields=id,version${query}`, (reply) => reply.json(), {
        method: 'PATCH',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify(body),
      });
    await patch({ appProperties: { qbBook: null, qbRoot: '1' } });
    expect(drive.file(WRITER, folder.id).appProperties).toEqual({ qbRoot: '1' });
    await expect(patch({ parents: ['x'] })).rejects.toMatchObject({ status: 403 });
    await expect(patch({}, '&addParents=x')).rejects.toMatchObject({ status: 403 });
  });

  it('refuses a query whose value breaks out of its literal', async () => {
    const unescaped = "'x' in parents and name='o'brien'";
    await expect(client.driveList(unescaped)).rejects.toMatchObject({ status: 400 });
  });
});

describe('parseRetryAfter', () => {
  const now = Date.parse('2026-03-01T10:00:00Z');
  it.each([
    ['whole seconds', '5', 5000],
    ['seconds with spaces around', ' 120 ', 120_000],
    ['an HTTP date ahead', 'Sun, 01 Mar 2026 10:01:30 GMT', 90_000],
    ['an HTTP date gone by', 'Sun, 01 Mar 2026 09:00:00 GMT', 0],
    ['no header', null, undefined],
    ['a word', 'soon', undefined],
    ['a negative number', '-5', undefined],
    ['a fraction', '1.5', undefined],
  ])('%s', (_name, header, wait) => {
    expect(client.parseRetryAfter(header, now)).toBe(wait);
  });
});
