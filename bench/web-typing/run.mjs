// Keystroke-to-next-frame latency of the editor with the live preview on, in
// a 30,000-word chapter full of marks, pictures and formulas, in headless
// Chromium. Run from anywhere:
//   node bench/web-typing/run.mjs [keystrokes] [words]          the editor alone
//   node bench/web-typing/run.mjs --app [keystrokes] [words]    the built app
//   node bench/web-typing/run.mjs --profile [keystrokes] [words] the app, profiled
//   node bench/web-typing/run.mjs --book [keystrokes]            the app, 300-chapter book, sidebar and versions open
//   --slow=4 with --app, --book or --profile: the processor slowed four times
//   --second-page with --app, --book or --profile: a second tab of the library open and idle
//   --case=quote|deep-quote|long-line|plain-lines: an odd chapter, the editor alone
//   --case=... --profile: the same, unminified and under the sampling profiler
//   --pair: the app, the 30,000-word chapter and then a 10 MB one (1,350,000 words), in one run
//   --dist=path with --app or --pair: another build of the front end (figures before a change)
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { benchApp, summariseProfile } from "./app.mjs";
import { benchChapter, oddChapter } from "./chapter.mjs";
import { serveFrontEnd } from "../../tests/standins/static-files.mjs";
import { newBenchContext } from "../lib/page.mjs";

const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const requireFromWeb = createRequire(join(webDir, "package.json"));
const load = (name) => import(pathToFileURL(requireFromWeb.resolve(name)).href);
const flags = process.argv.slice(2).filter((arg) => arg.startsWith("--"));
const numbers = process.argv.slice(2).filter((arg) => !arg.startsWith("--"));
const keystrokes = Number(numbers[0] ?? 300);
// A second number sets the chapter's length, e.g. 300 words for a baseline of the engine's own frame timing.
const chapterWords = Number(numbers[1] ?? 30_000);
const profile = flags.includes("--profile");
// --book: the app with a 300-chapter book, the sidebar pinned and the versions tab open.
const bigBook = flags.includes("--book");
// --case=quote|deep-quote|long-line|plain-lines: one of the odd chapters instead of the 30,000 words.
const oddCase = flags.find((flag) => flag.startsWith("--case="))?.slice(7);
// --pair: the 30,000-word chapter beside a 10 MB one, typed in one after the other.
const pair = flags.includes("--pair");
const dist = flags.find((flag) => flag.startsWith("--dist="))?.slice(7);
// --second-page: a second tab of the same library stays open on the book while the first types.
const secondPage = flags.includes("--second-page");
const inApp =
  (profile && !oddCase) ||
  bigBook ||
  pair ||
  secondPage ||
  flags.includes("--app");
const slowdown = Number(
  flags.find((flag) => flag.startsWith("--slow="))?.slice(7) ?? 1,
);

const png = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==",
  "base64",
);

async function serve(root) {
  const server = createServer((req, res) => {
    void serveFrontEnd(res, root, new URL(req.url, "http://x").pathname);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => server.close(r)),
  };
}

const quantile = (sorted, q) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function main() {
  const { build } = await load("vite");
  const playwright = await load("playwright-core");
  const chromium = playwright.chromium ?? playwright.default.chromium;
  const outDir = await mkdtemp(join(tmpdir(), "qb-typing-bench-"));
  await build({
    configFile: join(webDir, "e2e/fixtures/editor/vite.config.ts"),
    // Readable function names when profiling.
    build: { outDir, minify: !profile },
    logLevel: "error",
  });
  await writeFile(join(outDir, "pic.png"), png);
  const server = await serve(outDir);
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
  try {
    const context = await newBenchContext(browser);
    const page = await context.newPage();
    await page.goto(server.origin + "/");
    await page.waitForFunction(() => "qb" in window);
    const chapter = oddCase
      ? oddChapter(oddCase)
      : benchChapter(server.origin, chapterWords);
    // Start in the middle of the chapter, inside a paragraph, with media on screen.
    const picture = chapter.text.indexOf("\n\n![", chapter.text.length >> 1);
    const at =
      chapter.at ?? (picture > 40 ? picture - 40 : chapter.text.length >> 1);
    await page.evaluate(
      ({ value, at }) =>
        window.qb.mount({
          docId: "bench:0:0",
          value,
          at,
          focus: false,
          typewriter: false,
          hint: "",
          bookLang: "en",
        }),
      { value: chapter.text, at },
    );
    await page.waitForSelector(".cm-content");
    await page.waitForTimeout(1000);

    // Each keydown's timestamp to the end of the next rendered frame: a message
    // posted from the next animation frame arrives after that frame is painted.
    // The moment the editor hands out the new text (its onChange) splits this
    // into the editor's own work and the wait for the frame.
    await page.evaluate(() => {
      const frame = [];
      const update = [];
      let pending = [];
      let keyAt = 0;
      let waiters = [];
      window.bench = {
        frame,
        update,
        until: (n) =>
          new Promise((resolve) =>
            frame.length >= n ? resolve() : waiters.push({ n, resolve }),
          ),
      };
      const changes = window.qb.changes;
      changes.push = (...texts) => {
        update.push(performance.now() - keyAt);
        changes.length = 0;
        return Array.prototype.push.apply(changes, texts);
      };
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const now = performance.now();
        for (const t of pending) frame.push(now - t);
        pending = [];
        waiters = waiters.filter((w) =>
          frame.length >= w.n ? (w.resolve(), false) : true,
        );
      };
      document.addEventListener(
        "keydown",
        (event) => {
          keyAt = event.timeStamp;
          pending.push(event.timeStamp);
          requestAnimationFrame(() => channel.port2.postMessage(0));
        },
        true,
      );
    });
    const cdp = profile ? await context.newCDPSession(page) : null;
    if (cdp) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
      await cdp.send("Profiler.start");
    }
    const keys = "the tide comes in slowly ";
    for (let i = 0; i < keystrokes; i++) {
      await page.keyboard.press(
        keys[i % keys.length] === " " ? "Space" : keys[i % keys.length],
      );
      await page.evaluate((n) => window.bench.until(n), i + 1);
    }
    const cpu = cdp ? (await cdp.send("Profiler.stop")).profile : null;
    const { frame, update } = await page.evaluate(() => window.bench);
    const latencies = frame.sort((a, b) => a - b);
    const updates = update.sort((a, b) => a - b);
    const drawn = await page.evaluate(() => ({
      pictures: document.querySelectorAll(".cm-media-img").length,
      formulas: document.querySelectorAll(".cm-media-math, .cm-media-imath")
        .length,
    }));
    const result = {
      words: chapter.words,
      ...(oddCase ? { chapter: oddCase } : {}),
      characters: chapter.text.length,
      keystrokes: latencies.length,
      medianMs: Number(quantile(latencies, 0.5).toFixed(2)),
      p95Ms: Number(quantile(latencies, 0.95).toFixed(2)),
      maxMs: Number(latencies.at(-1).toFixed(2)),
      keyToUpdate: {
        medianMs: Number(quantile(updates, 0.5).toFixed(2)),
        p95Ms: Number(quantile(updates, 0.95).toFixed(2)),
      },
      onScreen: drawn,
      ...(cpu ? { profile: summariseProfile(cpu, latencies.length) } : {}),
    };
    console.log(JSON.stringify(result, null, 2));
    await context.close();
  } finally {
    await browser.close();
    await server.close();
    await rm(outDir, { recursive: true, force: true });
  }
}

if (pair) {
  const results = [];
  for (const words of [30_000, 1_350_000]) {
    results.push(
      await benchApp({ webDir, keystrokes, words, profile, slowdown, dist }),
    );
  }
  const [short, long] = results;
  console.log(
    JSON.stringify(
      {
        results,
        longOverShortMedian: Number(
          (long.medianMs / short.medianMs).toFixed(2),
        ),
      },
      null,
      2,
    ),
  );
} else if (inApp) {
  const result = await benchApp({
    webDir,
    keystrokes,
    words: chapterWords,
    profile,
    slowdown,
    book: bigBook,
    dist,
    secondPage,
  });
  console.log(JSON.stringify(result, null, 2));
} else {
  await main();
}
