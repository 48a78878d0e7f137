import { describe, expect, it } from 'vitest';
import { RELOAD_KEY, reloadForFailedModule } from './reloadRule';

function fakeEnv(stored: Record<string, string>, now: number, broken?: 'read' | 'write') {
  const reloads: number[] = [];
  return {
    reloads,
    stored,
    env: {
      storage: () => ({
        getItem: (key: string) => {
          if (broken === 'read') throw new Error('denied');
          return stored[key] ?? null;
        },
        setItem: (key: string, value: string) => {
          if (broken === 'write') throw new Error('quota');
          stored[key] = value;
        },
      }),
      now: () => now,
      reload: () => reloads.push(now),
    },
  };
}

describe('one reload per minute for a module that failed to load', () => {
  it.each([
    ['first failure', {}, 1_000_000, true],
    ['59 s after the last reload', { [RELOAD_KEY]: '941001' }, 1_000_000, false],
    ['60 s after the last reload', { [RELOAD_KEY]: '940000' }, 1_000_000, true],
    ['an unreadable stored time counts as never', { [RELOAD_KEY]: 'junk' }, 1_000_000, true],
  ])('%s', (_name, stored: Record<string, string>, now, expected) => {
    const fake = fakeEnv({ ...stored }, now);
    expect(reloadForFailedModule(fake.env)).toBe(expected);
    expect(fake.reloads).toHaveLength(expected ? 1 : 0);
    if (expected) expect(fake.stored[RELOAD_KEY]).toBe(String(now));
  });

  it('two failures within a minute reload once', () => {
    const stored: Record<string, string> = {};
    expect(reloadForFailedModule(fakeEnv(stored, 5_000_000).env)).toBe(true);
    expect(reloadForFailedModule(fakeEnv(stored, 5_030_000).env)).toBe(false);
  });

  it.each(['read', 'write'] as const)('storage that fails to %s leaves the failure alone', (broken) => {
    const fake = fakeEnv({}, 1_000_000, broken);
    expect(reloadForFailedModule(fake.env)).toBe(false);
    expect(fake.reloads).toEqual([]);
  });
});
