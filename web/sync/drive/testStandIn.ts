// Test set-up shared by the Drive tests: the stand-in Drive with the build settings pointed at it,
// and a stand-in shell whose `google_token` hands out the stand-in's tokens. The Drive modules read
// their origins when first imported, so tests import them after `useStandInDrive` has run.
import { vi } from 'vitest';
import { startDriveService, type DriveService } from '../../../tests/standins/drive-service.mjs';
import { SHELL_GLOBAL_NAME } from '../account';

export const WRITER = 'writer@example.com';

export async function useStandInDrive(): Promise<DriveService> {
  const service = await startDriveService();
  vi.stubEnv('VITE_GOOGLE_API_ORIGIN', service.baseUrl);
  vi.stubEnv('VITE_GOOGLE_ACCOUNTS_ORIGIN', service.baseUrl);
  return service;
}

export interface StandInShell {
  /** The `interactive` argument of every `google_token` call, in order. */
  calls: boolean[];
  /** The account whose tokens `google_token` answers with; null makes it fail like "needs sign-in". */
  account: string | null;
  remove(): void;
}

export function installStandInShell(service: DriveService, account: string | null = WRITER): StandInShell {
  const shell: StandInShell = {
    calls: [],
    account,
    remove: () => delete (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME],
  };
  (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] = {
    core: {
      invoke: async (command: string, args?: { interactive?: boolean }) => {
        if (command !== 'google_token') throw `Command ${command} not found`;
        shell.calls.push(args?.interactive === true);
        if (shell.account === null) throw 'needs sign-in';
        return { access_token: service.tokenFor(shell.account), expires_in: 3600 };
      },
    },
  };
  return shell;
}
