// The account sync's public face. The shell probe lives here because the account client is where
// desktop mode is decided; the Drive client and the frame ask the same question through it.
export { SHELL_GLOBAL_NAME, isDesktop, shellApi } from './shellApi';
export type { ShellApi } from './shellApi';
