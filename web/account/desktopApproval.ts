/** What the browser's approval dialog reads from the address the desktop program opened. */
export interface DesktopApproval {
  port: number;
  state: string;
  challenge: string;
}

const STATE = /^[A-Za-z0-9_-]{16,64}$/;
const CHALLENGE = /^[A-Za-z0-9_-]{43}$/;

/** The desktop's request in a query string, or null when any part is missing or malformed. */
export function parseDesktopApproval(query: string): DesktopApproval | null {
  const params = new URLSearchParams(query);
  const portText = params.get('desktop') ?? '';
  // Read as a number the way an address bar hands it over: an empty value reads as 0.
  const port = portText.trim() === '' ? 0 : Number(portText);
  const state = params.get('state') ?? '';
  const challenge = params.get('challenge') ?? '';
  if (!Number.isInteger(port) || port < 1024 || port > 65535) return null;
  if (!STATE.test(state) || !CHALLENGE.test(challenge)) return null;
  return { port, state, challenge };
}

/** The loopback address that hands the one-time code to the desktop program's listener. */
export function loopbackAddress(approval: DesktopApproval, code: string): string {
  return (
    'http://127.0.0.1:' +
    approval.port +
    '/?code=' +
    encodeURIComponent(code) +
    '&state=' +
    encodeURIComponent(approval.state)
  );
}

/** Drops query and fragment from the page address without a new history entry. */
export function dropApprovalQuery(): void {
  history.replaceState(history.state, '', location.pathname);
}
