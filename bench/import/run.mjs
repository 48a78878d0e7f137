// Import benchmark: a .docx of a whole novel (300 chapters, about 200,000 words, made by pandoc
// from generated Markdown) imported in headless chromium through the library's own import, beside
// pandoc converting the same file to Markdown on this machine. Prints medians, the first round apart
// (it loads the readers, as a writer's first import does), and the longest main-thread task, and
// writes them to bench/results/import.json.
//
//   node bench/import/run.mjs [rounds] [--profile]    # default 5; needs Debian's pandoc
//
// --profile: the first round runs under Chromium's sampling profiler, and the functions that took
// its time are listed (from an unminified build of the page).
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { buildPage, launchChromium, profiled, servePage } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const args = process.argv.slice(2);
const profile = args.includes("--profile");
const rounds = Number(args.find((arg) => !arg.startsWith("--")) ?? 5);
const work = await mkdtemp(join(tmpdir(), "qb-import-bench-"));
const outDir = join(work, "page");

const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );
const chapters = [];
for (let n = 0; n < 300; n += 1) {
  const words = [];
  for (let w = 0; w < 664; w += 1) {
    words.push(vocabulary[(n * 7 + w * 13) % vocabulary.length]);
    if (w % 90 === 89) words.push("\n\n");
  }
  chapters.push(`# Chapter ${n + 1}\n\n` + words.join(" "));
}
const markdown = join(work, "book.md");
await writeFile(markdown, chapters.join("\n\n"));
const docx = join(work, "book.docx");
execFileSync("pandoc", ["-f", "markdown", "-t", "docx", "-o", docx, markdown]);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const pandocTimes = [];
for (let round = 0; round < rounds; round += 1) {
  const start = process.hrtime.bigint();
  execFileSync("pandoc", ["-f", "docx", "-t", "markdown", "-o", join(work, "out.md"), docx]);
  pandocTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
}

await buildPage({ root: here, outDir, build: profile ? { minify: false } : {} });
const server = await servePage(outDir, { files: { "/book.docx": docx } });
const { origin } = server;

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => "runImportRound" in window);
  await page.evaluate(() => window.prepareImportBenchmark());
  let firstRoundProfile;
  const runs = [];
  for (let round = 0; round < rounds; round += 1) {
    const run = () => page.evaluate(() => window.runImportRound());
    if (profile && round === 0) {
      const { result, profile: summary } = await profiled(page, run);
      runs.push(result);
      firstRoundProfile = summary;
    } else runs.push(await run());
  }
  const imported = await page.evaluate(() => window.importedBook());
  const times = runs.map((run) => run.ms);
  const ours = median(times);
  const theirs = median(pandocTimes);
  const result = {
    chapters: imported.chapters,
    words: imported.words,
    docxBytes: (await readFile(docx)).length,
    rounds,
    importMedianMs: Number(ours.toFixed(1)),
    importRangeMs: [Number(Math.min(...times).toFixed(1)), Number(Math.max(...times).toFixed(1))],
    firstRoundMs: Number(times[0].toFixed(1)),
    firstRoundLongestTaskMs: Math.max(0, ...runs[0].tasks),
    laterRoundsLongestTaskMs: Math.max(0, ...runs.slice(1).flatMap((run) => run.tasks)),
    longestTaskMs: Math.max(0, ...runs.flatMap((run) => run.tasks)),
    longestTaskAnyMs: Math.max(0, ...runs.flatMap((run) => [...run.tasks, ...run.otherTasks])),
    longTasksPerRoundMs: runs.map((run) => run.tasks),
    pandocMedianMs: Number(theirs.toFixed(1)),
    pandocOverOurs: Number((theirs / ours).toFixed(1)),
    loadAverage: (await readFile("/proc/loadavg", "utf8")).split(" ").slice(0, 3).map(Number),
    ...(profile ? { firstRoundProfile } : {}),
  };
  console.log(JSON.stringify(result, null, 2));
  const results = fileURLToPath(new URL("../results/", import.meta.url));
  await mkdir(results, { recursive: true });
  await writeFile(join(results, "import.json"), JSON.stringify(result, null, 2) + "\n");
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
