// Drive sync benchmark: passes over a library of 50 books (one of 300 chapters) against the
// stand-in Drive, in headless chromium, through the Drive sync's own pass with its status flow.
// Prints and writes bench/results/drive-sync.json: requests, bytes and time of the first pass
// (everything goes up), of passes with nothing changed, of the pass after one chapter changed,
// and of a second device's first pass in mirror mode (signed in, the same library already in Drive).
//
//   node bench/sync/drive.mjs [rounds]
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { startDriveService } from "../../tests/standins/drive-service.mjs";
import { buildPage, envDefines, launchChromium, servePage, webDir } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const rounds = Number(process.argv[2] ?? 9);
const drive = await startDriveService();
const outDir = await mkdtemp(join(tmpdir(), "qb-drive-bench-"));
const settings = {
  VITE_ACCOUNT_BASE_URL: "http://127.0.0.1:9",
  VITE_VIDEO_EMBED_HOST: "www.youtube-nocookie.com",
  VITE_VIDEO_PLAYER_HOST: "player.vimeo.com",
  VITE_GOOGLE_CLIENT_ID: "bench",
  VITE_GOOGLE_API_ORIGIN: drive.baseUrl,
  VITE_GOOGLE_ACCOUNTS_ORIGIN: drive.baseUrl,
};
await buildPage({
  root: join(webDir, "e2e/fixtures/drive"),
  outDir,
  base: "/",
  publicDir: false,
  define: envDefines(settings),
  build: { chunkSizeWarningLimit: 4000 },
});
const server = await servePage(outDir);
const { origin } = server;

let seen = 0;
/** The requests to Drive since the last call, summed. */
function traffic() {
  const requests = drive.requests.slice(seen).filter((r) => !r.path.startsWith("/standin/"));
  seen = drive.requests.length;
  const count = (test) => requests.filter(test).length;
  return {
    requests: requests.length,
    listings: count((r) => r.method === "GET" && r.path === "/drive/v3/files"),
    downloads: count((r) => r.query.alt === "media"),
    uploads: count((r) => r.path.startsWith("/upload/")),
    otherWrites: count((r) => r.method !== "GET" && !r.path.startsWith("/upload/")),
    bytesSent: requests.reduce((sum, r) => sum + r.requestBytes, 0),
    bytesReceived: requests.reduce((sum, r) => sum + r.responseBytes, 0),
  };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const round = (ms) => Number(ms.toFixed(1));

/** The library: one book of 300 chapters of about 670 words, 49 books of 10 short chapters. */
function makeLibrary() {
  const paragraph = "Yağmur bütün gece sürdü ve sabah kasaba sessizdi. ".repeat(12);
  const books = [];
  for (let b = 0; b < 50; b += 1) {
    const count = b === 0 ? 300 : 10;
    const items = [];
    for (let c = 0; c < count; c += 1) {
      const body = `# Bölüm ${c + 1}\n\n` + (b === 0 ? `${paragraph}\n\n`.repeat(5) : paragraph);
      items.push({ id: `b${b}-c${c}`, kind: "chapter", title: "", body, updated: 0, versions: [] });
    }
    books.push({ id: `book-${b}`, title: `Kitap ${b + 1}`, author: "Yazar", created: 0, items, activeId: items[0].id });
  }
  return books;
}

async function openDevice(browser, account, books = makeLibrary()) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.waitForSelector("body[data-ready]", { state: "attached" });
  await page.evaluate(
    ([library, user]) => {
      const { store } = window.qb;
      store.setState({ books: library, activeBookId: library[0].id, owner: user?.id ?? null, account: user });
    },
    [books, account],
  );
  return page;
}

/** A device's books as another device gets them from the account service: without Drive links. */
function withoutDriveLinks(page) {
  return page.evaluate(() =>
    window.qb.store.getState().books.map(({ drive, ...book }) => ({
      ...book,
      items: book.items.map(({ drive: _link, ...item }) => item),
    })),
  );
}

/** Connects (the first pass runs at once) and reports that pass. */
async function connect(page) {
  return page.evaluate(async () => {
    const start = performance.now();
    await window.qb.drive.connectDrive();
    await window.qb.idle();
    return { ms: performance.now() - start, status: window.qb.drive.driveStatusStore.getState().status };
  });
}

async function pass(page) {
  return page.evaluate(async () => {
    await window.qb.idle();
    const start = performance.now();
    const status = await window.qb.drivePass();
    return { ms: performance.now() - start, status };
  });
}

const browser = await launchChromium();
const results = {};
try {
  for (const mode of ["two-way", "mirror"]) {
    drive.setBrowserAccount(`${mode}@example.com`);
    const account = mode === "mirror" ? { id: "bench", name: "Bench" } : null;
    traffic();
    const page = await openDevice(browser, account);
    const first = await connect(page);
    const firstTraffic = traffic();

    const quiet = [];
    let quietTraffic;
    for (let n = 0; n < rounds; n += 1) {
      quiet.push((await pass(page)).ms);
      quietTraffic = traffic();
    }

    await page.evaluate(() => {
      const { store } = window.qb;
      const item = store.getState().books[0].items[150];
      store.getState().setBody(item.id, item.body + "\n\nBir satır daha.");
    });
    const changed = await pass(page);
    const changedTraffic = traffic();

    // A second device with the same library (as the account service gives it) connects to the same
    // Google account: every file is already in Drive.
    const other = await openDevice(browser, account, await withoutDriveLinks(page));
    const second = await connect(other);
    const secondTraffic = traffic();
    const after = await pass(page);
    const afterTraffic = traffic();

    results[mode] = {
      first: { ms: round(first.ms), status: first.status, ...firstTraffic },
      quiet: { ms: round(median(quiet)), rounds, ...quietTraffic },
      oneChapterChanged: { ms: round(changed.ms), ...changedTraffic },
      secondDeviceFirstPass: { ms: round(second.ms), ...secondTraffic },
      firstDeviceAfterThat: { ms: round(after.ms), ...afterTraffic },
    };
    await page.context().close();
    await other.context().close();
  }
} finally {
  await browser.close();
  await drive.stop();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}

console.log(JSON.stringify(results, null, 2));
const resultsDir = join(here, "../results");
await mkdir(resultsDir, { recursive: true });
await writeFile(join(resultsDir, "drive-sync.json"), JSON.stringify(results, null, 2) + "\n");
