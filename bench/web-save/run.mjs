// Library save benchmark: one book of 300 chapters of 700 words with 0, 10
// and 40 versions per chapter, in headless chromium. For each it times saves
// of one changed chapter (to their commit) with the longest task of the page
// meanwhile, then types into a box whose input goes to the store while the
// store's own save timer writes, and takes keystroke-to-frame times; it also
// times the page's "pagehide" handler after a few acts of the writer (the
// synchronous journal and the start of the write). Prints a
// table and writes bench/results/web-save.json.
//
//   node bench/web-save/run.mjs [rounds=15] [--keys=150] [--versions=0,10,40]
//                               [--web=<folder holding store/>]
//
// --web builds the page against another copy of the front end's store (for
// instance an older commit unpacked with `git archive`), to compare figures.
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { buildPage, launchChromium, servePage } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const option = (name, fallback) =>
  process.argv.find((arg) => arg.startsWith(`--${name}=`))?.split("=")[1] ??
  fallback;
const rounds = Number(
  process.argv.slice(2).find((arg) => !arg.startsWith("--")) ?? 15,
);
const keys = Number(option("keys", 150));
const versionCounts = option("versions", "0,10,40").split(",").map(Number);
const web = option("web", null);

const outDir = await mkdtemp(join(tmpdir(), "qb-save-bench-"));
await buildPage({
  root: here,
  outDir,
  resolve: web
    ? {
        alias: [
          {
            find: /^\.\.\/\.\.\/web\/store$/,
            replacement: resolve(web, "store/index.ts"),
          },
        ],
      }
    : {},
});
const server = await servePage(outDir);
const { origin } = server;

const browser = await launchChromium();

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};
const round1 = (value) => Number(value.toFixed(1));

async function typeKeys(context, versions) {
  const typing = await context.newPage();
  await typing.goto(origin + "/");
  await typing.waitForFunction(() => "startTypingBenchmark" in window);
  await typing.evaluate((v) => window.startTypingBenchmark(v), versions);
  for (let key = 0; key < keys; key += 1) {
    await typing.keyboard.press(key % 12 === 11 ? "Space" : "KeyA");
    await typing.waitForTimeout(30);
  }
  await typing.waitForTimeout(700);
  return typing.evaluate(() => window.stopTypingBenchmark());
}

const results = [];
try {
  // The same keys into a box that goes nowhere: the engine's own floor under the machine's load.
  const floorContext = await browser.newContext();
  const floor = await typeKeys(floorContext, null);
  await floorContext.close();
  const floorRow = {
    keyToFrameMedianMs: round1(percentile(floor.keyMs, 0.5)),
    keyToFrameP95Ms: round1(percentile(floor.keyMs, 0.95)),
  };
  console.log(
    `floor (no store): key to frame median ${floorRow.keyToFrameMedianMs} ms, p95 ${floorRow.keyToFrameP95Ms} ms`,
  );
  for (const versions of versionCounts) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(origin + "/");
    await page.waitForFunction(() => "runSaveBenchmark" in window);
    const saves = await page.evaluate(
      ([v, n]) => window.runSaveBenchmark(v, n),
      [versions, rounds],
    );
    const unload = await page.evaluate(
      ([v, n]) => window.runUnloadBenchmark(v, n),
      [versions, rounds],
    );
    await page.close();

    const typed = await typeKeys(context, versions);
    await context.close();

    const result = {
      versions,
      chapters: 300,
      storedChars: saves.chars,
      saveMedianMs: round1(percentile(saves.saveMs, 0.5)),
      saveLongestTaskMs: round1(Math.max(...saves.taskMs)),
      saveLongestTaskMedianMs: round1(percentile(saves.taskMs, 0.5)),
      keyToFrameMedianMs: round1(percentile(typed.keyMs, 0.5)),
      keyToFrameP95Ms: round1(percentile(typed.keyMs, 0.95)),
      keyToFrameWorstMs: round1(Math.max(...typed.keyMs)),
      unloadMedianMs: round1(percentile(unload.unloadMs, 0.5)),
      unloadWorstMs: round1(Math.max(...unload.unloadMs)),
      unloadJournalChars: Math.max(...unload.journalChars),
    };
    results.push(result);
    console.log(
      `${versions} versions (${(saves.chars / 1e6).toFixed(1)} M chars): save median ${result.saveMedianMs} ms, ` +
        `longest task during a save ${result.saveLongestTaskMs} ms (median ${result.saveLongestTaskMedianMs}); ` +
        `typing while saving: key to frame median ${result.keyToFrameMedianMs} ms, p95 ${result.keyToFrameP95Ms} ms, worst ${result.keyToFrameWorstMs} ms; ` +
        `page going: ${result.unloadMedianMs} ms median, ${result.unloadWorstMs} ms worst, journal ${result.unloadJournalChars} chars`,
    );
  }
  const out = join(here, "../results");
  await mkdir(out, { recursive: true });
  await writeFile(
    join(out, "web-save.json"),
    JSON.stringify({ rounds, keys, floor: floorRow, results }, null, 2) + "\n",
  );
} finally {
  await browser.close();
  server.close();
  await rm(outDir, { recursive: true, force: true });
}
