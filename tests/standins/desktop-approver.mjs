// Stand-in for the writer's default browser in the desktop window test. The program opens its
// approval address with the desktop's default handler; the test makes this script that handler
// (through an XDG configuration of its own), so the program's own path to the desktop is what runs.
// The script then does what the approval page does for a signed-in writer who presses Approve:
// asks the account service for a one-time code for the address's challenge, with the browser
// session's cookie, and sends the browser to the program's loopback address with the code and the
// state.
//
//   node tests/standins/desktop-approver.mjs SESSION LOG URL
//
// SESSION is the value of the stand-in's "qb_session" cookie (its --session option). One line per
// step is appended to LOG for the test to read: "opened URL", then "answered TEXT" with the
// loopback listener's reply page, or "failed TEXT".
import { appendFileSync } from 'node:fs';

const [session, log, address] = process.argv.slice(2);
const note = (line) => appendFileSync(log, line.replace(/\n/g, ' ') + '\n');

async function approve() {
  note('opened ' + address);
  const url = new URL(address);
  const port = url.searchParams.get('desktop');
  const state = url.searchParams.get('state');
  const challenge = url.searchParams.get('challenge');
  if (!port || !state || !challenge) throw new Error('not an approval address');
  const reply = await fetch(new URL('/api/auth/desktop/code', url.origin), {
    method: 'POST',
    headers: { 'content-type': 'application/json', cookie: 'qb_session=' + session },
    body: JSON.stringify({ challenge }),
  });
  if (!reply.ok) throw new Error('the service refused the approval: ' + reply.status);
  const { code } = await reply.json();
  const loopback =
    'http://127.0.0.1:' + port + '/?code=' + encodeURIComponent(code) + '&state=' + encodeURIComponent(state);
  const page = await fetch(loopback);
  note('answered ' + (await page.text()));
}

approve().catch((error) => {
  note('failed ' + String(error?.message ?? error));
  process.exit(1);
});
