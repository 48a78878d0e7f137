// The stand-in service's web sign-in routes that need no browser: recovery codes and Google ID
// tokens. (Passkeys need an authenticator; the end-to-end runs in Chromium cover them.)
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  createStandInGoogle,
  startAccountService,
  type AccountService,
  type StandInGoogle,
} from '../../../tests/standins/account-service.mjs';

let service: AccountService;
let google: StandInGoogle;

beforeEach(async () => {
  google = createStandInGoogle();
  service = await startAccountService({ google });
});
afterEach(() => service.stop());

/** A browser of its own: keeps the cookies the service sets. */
function browser() {
  const jar = new Map<string, string>();
  return async (path: string, body?: unknown) => {
    const response = await fetch(service.url + '/api' + path, {
      method: body === undefined ? 'GET' : 'POST',
      headers: {
        cookie: [...jar].map(([k, v]) => k + '=' + v).join('; '),
        ...(body === undefined ? {} : { 'content-type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    for (const line of response.headers.getSetCookie()) {
      const [pair] = line.split(';');
      const eq = pair.indexOf('=');
      jar.set(pair.slice(0, eq), pair.slice(eq + 1));
    }
    return { status: response.status, data: (await response.json()) as Record<string, unknown> };
  };
}

describe('Google sign-in at the stand-in', () => {
  it('makes an account for a new identity, signs a known one in, links and refuses a taken one', async () => {
    const first = browser();
    const made = await first('/auth/google', { credential: google.idToken({ sub: 'g1', name: 'Ann' }) });
    expect(made.status).toBe(200);
    expect(made.data.recoveryCode).toMatch(/^[A-Z2-9]{5}(-[A-Z2-9]{5}){3}$/);
    expect((await first('/me')).data).toMatchObject({ user: { name: 'Ann' }, google: true });

    const again = browser();
    expect(await again('/auth/google', { credential: google.idToken({ sub: 'g1' }) })).toEqual({
      status: 200,
      data: {},
    });

    const other = browser();
    const code = (await other('/auth/google', { credential: google.idToken({ sub: 'g2' }) })).data
      .recoveryCode;
    expect(typeof code).toBe('string');
    expect((await other('/auth/google', { credential: google.idToken({ sub: 'g1' }) })).status).toBe(409);
    expect((await other('/auth/google', { credential: google.idToken({ sub: 'g3' }) })).data).toEqual({
      linked: true,
    });
  });

  it.each<[string, (g: StandInGoogle) => string]>([
    ['an expired token', (g) => g.idToken({ sub: 'g1', expiresIn: -10 })],
    ['another client’s token', (g) => g.idToken({ sub: 'g1', audience: 'someone-else' })],
    ['a token of another signer', () => createStandInGoogle().idToken({ sub: 'g1' })],
    ['a tampered token', (g) => g.idToken({ sub: 'g1' }).replace(/\.[^.]+\./, '.e30.')],
  ])('refuses %s', async (_name, make) => {
    expect((await browser()('/auth/google', { credential: make(google) })).status).toBe(401);
  });
});

describe('recovery codes at the stand-in', () => {
  it('signs in with the code as typed, replaces it, and answers 429 after five wrong codes', async () => {
    const owner = browser();
    const code = String(
      (await owner('/auth/google', { credential: google.idToken({ sub: 'g1', name: 'Ann' }) })).data
        .recoveryCode,
    );
    const lost = browser();
    const used = await lost('/auth/recover', { code: '  ' + code.toLowerCase() + ' ' });
    expect(used.status).toBe(200);
    expect(used.data.recoveryCode).not.toBe(code);
    expect((await lost('/me')).data).toMatchObject({ user: { name: 'Ann' } });
    expect((await browser()('/auth/recover', { code })).status).toBe(401);

    // The old code was the first wrong one; four more, and even the right code is refused.
    const guesser = browser();
    for (let i = 0; i < 4; i++)
      expect((await guesser('/auth/recover', { code: 'WRONG-' + i })).status).toBe(401);
    expect((await guesser('/auth/recover', { code: String(used.data.recoveryCode) })).status).toBe(429);
  });
});
