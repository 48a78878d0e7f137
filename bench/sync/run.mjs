// Account sync benchmark: passes over a library of 50 books (one of 300 chapters) against the
// stand-in account service, in headless chromium. Prints and writes bench/results/sync.json:
// the requests, bytes and time of the first pass (everything goes up), of passes with nothing to
// send, and of the pass after one chapter of the long book changed.
//
//   node bench/sync/run.mjs [rounds]
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startAccountService } from "../../tests/standins/account-service.mjs";
import { buildPage, envDefines, launchChromium } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const rounds = Number(process.argv[2] ?? 9);
const outDir = await mkdtemp(join(tmpdir(), "qb-sync-bench-"));
const service = await startAccountService({
  accounts: [{ id: "bench", name: "Bench" }],
  staticDir: outDir,
});
// The stand-in service serves the built page itself, so the page and the service share an origin.
await buildPage({
  root: here,
  outDir,
  define: envDefines({ VITE_ACCOUNT_BASE_URL: service.url }),
});

/** The requests logged since the last call, summed. */
function traffic() {
  const requests = service.requests().filter((r) => r.path.endsWith("/sync"));
  service.clearLog();
  return {
    requests: requests.length,
    bytesSent: requests.reduce((sum, r) => sum + r.requestBytes, 0),
    bytesReceived: requests.reduce((sum, r) => sum + r.responseBytes, 0),
    largestRequestBytes: Math.max(0, ...requests.map((r) => r.requestBytes)),
    largestRequestItems: Math.max(
      0,
      ...requests.map((r) => r.body?.items?.length ?? 0),
    ),
  };
}

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const round = (ms) => Number(ms.toFixed(1));

const browser = await launchChromium();
try {
  const context = await browser.newContext();
  await context.addCookies([service.sessionCookie("bench")]);
  const page = await context.newPage();
  await page.goto(service.url + "/");
  await page.waitForFunction(() => "syncBench" in window);
  const library = await page.evaluate(() => window.syncBench.setup());

  const first = await page.evaluate(() => window.syncBench.pass());
  const firstTraffic = traffic();

  const quiet = [];
  let quietTraffic;
  for (let n = 0; n < rounds; n += 1) {
    quiet.push(await page.evaluate(() => window.syncBench.pass()));
    quietTraffic = traffic();
  }

  await page.evaluate(() => window.syncBench.editOneChapter());
  const edited = await page.evaluate(() => window.syncBench.pass());
  const editedTraffic = traffic();

  const result = {
    library,
    firstPass: {
      ms: round(first.ms),
      storeChanges: first.storeChanges,
      ...firstTraffic,
    },
    quietPass: {
      rounds,
      medianMs: round(median(quiet.map((q) => q.ms))),
      storeChanges: quiet.reduce((sum, q) => sum + q.storeChanges, 0),
      ...quietTraffic,
    },
    oneChapterPass: {
      ms: round(edited.ms),
      storeChanges: edited.storeChanges,
      ...editedTraffic,
    },
  };
  console.log(JSON.stringify(result, null, 2));
  const results = join(here, "../results");
  await mkdir(results, { recursive: true });
  await writeFile(
    join(results, "sync.json"),
    JSON.stringify(result, null, 2) + "\n",
  );
} finally {
  await browser.close();
  await service.stop();
  await rm(outDir, { recursive: true, force: true });
}
