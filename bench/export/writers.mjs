// DOCX and EPUB writers benchmark: a book of 300 chapters and about 200,000
// words with formulas and a cover, written by our writers in headless chromium
// and, in the same run, by pandoc from the same book as Markdown. Prints the
// medians, the ratios, the longest task the page ran and the page's peak
// memory, and writes them to bench/results/export-writers.json.
//
//   node bench/export/writers.mjs [rounds] [--profile]   # default 5; needs Debian's pandoc
//
// --profile: the first run of each writer runs under Chromium's sampling
// profiler, and the functions that took its time are listed (from an
// unminified build of the page).
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { buildPage, envDefines, launchChromium, profiled, servePage } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const { buildDefaults } = await import(pathToFileURL(join(here, "../../web/buildSettings.ts")).href).catch(() => ({
  buildDefaults: { VITE_VIDEO_EMBED_HOST: "www.youtube-nocookie.com", VITE_VIDEO_PLAYER_HOST: "player.vimeo.com" },
}));

const args = process.argv.slice(2);
const profile = args.includes("--profile");
const rounds = Number(args.find((arg) => !arg.startsWith("--")) ?? 5);
const work = await mkdtemp(join(tmpdir(), "qb-writers-bench-"));
const outDir = join(work, "page");

await buildPage({
  root: here,
  outDir,
  define: envDefines(buildDefaults),
  build: { rollupOptions: { input: join(here, "writers.html") }, ...(profile ? { minify: false } : {}) },
});
const server = await servePage(outDir, { index: "writers.html" });
const { origin } = server;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const round1 = (value) => Number(value.toFixed(1));

/** Resident-set peak (VmHWM) of a process, in MiB. */
function peakMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/VmHWM:\s+(\d+) kB/);
  return line ? round1(Number(line[1]) / 1024) : NaN;
}
function residentMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+) kB/);
  return line ? Number(line[1]) / 1024 : 0;
}

const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => "prepareWritersBenchmark" in window);
  const prepared = await page.evaluate(() => window.prepareWritersBenchmark());
  await writeFile(join(work, "book.md"), prepared.markdown);
  await writeFile(join(work, "cover.jpg"), Buffer.from(prepared.cover));

  // The page's renderer is the largest renderer process of this browser.
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  const renderer = processInfo
    .filter((info) => info.type === "renderer")
    .map((info) => info.id)
    .sort((a, b) => residentMiB(b) - residentMiB(a))[0];
  const memory = { afterBookMiB: peakMiB(renderer) };

  const ours = {};
  const profiles = {};
  for (const format of ["docx", "epub"]) {
    const runs = [];
    for (let round = 0; round < rounds; round += 1) {
      const run = () => page.evaluate((f) => window.runWriter(f), format);
      if (profile && round === 0) {
        const { result, profile: summary } = await profiled(page, run);
        runs.push(result);
        profiles[format] = summary;
      } else runs.push(await run());
    }
    ours[format] = {
      medianMs: round1(median(runs.map((r) => r.ms))),
      bytes: runs[0].bytes,
      firstRunMs: round1(runs[0].ms),
      firstRunLongestTaskMs: round1(runs[0].longestTaskMs),
      laterRunsLongestTaskMs: round1(Math.max(0, ...runs.slice(1).map((r) => r.longestTaskMs))),
      longestTaskMs: round1(Math.max(...runs.map((r) => r.longestTaskMs))),
      runsMs: runs.map((r) => round1(r.ms)),
      longestTaskPerRunMs: runs.map((r) => round1(r.longestTaskMs)),
    };
    memory[`after${format === "docx" ? "Docx" : "Epub"}MiB`] = peakMiB(renderer);
  }

  // pandoc takes the title page from metadata; ours writes it from the book's title and author.
  const titleArgs = ["-M", "title=The Harbour", "-M", "author=A. Writer"];
  const pandocArgs = {
    docx: ["-f", "markdown", "-t", "docx", ...titleArgs, "-o", join(work, "pandoc.docx"), join(work, "book.md")],
    epub: [
      "-f", "markdown", "-t", "epub3", ...titleArgs, "--epub-cover-image", join(work, "cover.jpg"),
      "-o", join(work, "pandoc.epub"), join(work, "book.md"),
    ],
  };
  const pandoc = {};
  for (const format of ["docx", "epub"]) {
    const times = [];
    for (let round = 0; round < rounds; round += 1) {
      const start = process.hrtime.bigint();
      execFileSync("pandoc", pandocArgs[format]);
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    pandoc[format] = { medianMs: round1(median(times)) };
  }

  const result = {
    chapters: 300,
    words: prepared.words,
    rounds,
    ours,
    pandoc,
    ratio: {
      docx: Number((ours.docx.medianMs / pandoc.docx.medianMs).toFixed(3)),
      epub: Number((ours.epub.medianMs / pandoc.epub.medianMs).toFixed(3)),
    },
    pagePeakMemoryMiB: memory,
    loadAverage: readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).map(Number),
    ...(profile ? { firstRunProfiles: profiles } : {}),
  };
  for (const format of ["docx", "epub"]) {
    console.log(
      `${format}: ours ${ours[format].medianMs} ms (longest task ${ours[format].longestTaskMs} ms), ` +
        `pandoc ${pandoc[format].medianMs} ms, ratio ${result.ratio[format]}`,
    );
  }
  console.log(JSON.stringify(ours));
  if (profile) console.log(JSON.stringify(profiles, null, 1));
  console.log(`${prepared.words} words; page peak memory (MiB): ${JSON.stringify(memory)}`);
  const results = join(here, "../results");
  await mkdir(results, { recursive: true });
  await writeFile(join(results, "export-writers.json"), JSON.stringify(result, null, 2) + "\n");
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
