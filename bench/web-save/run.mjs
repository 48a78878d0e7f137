// Whole-library save benchmark: one save of a library of 300 chapters and
// about 200,000 words (the snapshot plus the IndexedDB write) in headless
// chromium. Prints the median of the timed rounds and writes it to
// bench/results/web-save.json.
//
//   node bench/web-save/run.mjs [rounds]
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const webRequire = createRequire(join(here, "../../web/package.json"));
const { build } = await import(pathToFileURL(webRequire.resolve("vite")).href);
const { chromium } = webRequire("playwright-core");

const rounds = Number(process.argv[2] ?? 15);
const outDir = await mkdtemp(join(tmpdir(), "qb-save-bench-"));
await build({
  configFile: false,
  root: here,
  logLevel: "error",
  build: { outDir, emptyOutDir: true, modulePreload: { polyfill: false } },
});

const types = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
};
const server = createServer(async (req, res) => {
  const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname.replace(
    /\.\.+/g,
    "",
  );
  const file = join(outDir, path === "/" ? "index.html" : path);
  try {
    const body = await readFile(file);
    res.writeHead(200, {
      "content-type": types[extname(file)] ?? "application/octet-stream",
    });
    res.end(body);
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-gpu",
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
  ],
});
try {
  const page = await browser.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => "runSaveBenchmark" in window);
  const { words, bytes, times } = await page.evaluate(
    (n) => window.runSaveBenchmark(n),
    rounds,
  );
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const result = {
    chapters: 300,
    words,
    textBytes: bytes,
    rounds,
    medianMs: Number(median.toFixed(1)),
    minMs: Number(sorted[0].toFixed(1)),
    maxMs: Number(sorted.at(-1).toFixed(1)),
  };
  console.log(
    `whole-library save: ${result.words} words in 300 chapters, median ${result.medianMs} ms over ${rounds} rounds (min ${result.minMs}, max ${result.maxMs})`,
  );
  const results = join(here, "../results");
  await mkdir(results, { recursive: true });
  await writeFile(
    join(results, "web-save.json"),
    JSON.stringify(result, null, 2) + "\n",
  );
} finally {
  await browser.close();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}
