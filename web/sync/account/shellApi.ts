/**
 * The desktop shell's global interface object. Its presence is what "desktop mode" means; it is
 * looked up afresh on every call because the shell injects it before the page's scripts run and a
 * plain browser never has it. The global's name lives here only.
 */
export const SHELL_GLOBAL_NAME = '__QUILLBORNE__';

export interface ShellApi {
  core: {
    invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  };
}

export function shellApi(): ShellApi | undefined {
  const candidate = (globalThis as Record<string, unknown>)[SHELL_GLOBAL_NAME] as ShellApi | undefined;
  return candidate && typeof candidate.core?.invoke === 'function' ? candidate : undefined;
}

export function isDesktop(): boolean {
  return shellApi() !== undefined;
}
