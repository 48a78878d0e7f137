// Import benchmark: a .docx of a whole novel (300 chapters, about 200,000 words, made by pandoc
// from generated Markdown) imported in headless chromium through the library's own import, beside
// pandoc converting the same file to Markdown on this machine. Prints medians and the longest
// main-thread task, and writes them to bench/results/import.json.
//
//   node bench/import/run.mjs [rounds]     # default 5; needs Debian's pandoc
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { buildPage, launchChromium, servePage } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const rounds = Number(process.argv[2] ?? 5);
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

await buildPage({ root: here, outDir });
const server = await servePage(outDir, { files: { "/book.docx": docx } });
const { origin } = server;

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => "runImportBenchmark" in window);
  const run = await page.evaluate((n) => window.runImportBenchmark(n), rounds);
  const ours = median(run.times);
  const theirs = median(pandocTimes);
  const result = {
    chapters: run.chapters,
    words: run.words,
    docxBytes: (await readFile(docx)).length,
    rounds,
    importMedianMs: Number(ours.toFixed(1)),
    importRangeMs: [Number(Math.min(...run.times).toFixed(1)), Number(Math.max(...run.times).toFixed(1))],
    longestTaskMs: Number(run.longestTaskMs.toFixed(1)),
    longestTaskAnyMs: Number(run.longestOtherTaskMs.toFixed(1)),
    pandocMedianMs: Number(theirs.toFixed(1)),
    pandocOverOurs: Number((theirs / ours).toFixed(1)),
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
