// Export benchmark: a generated book of 300 chapters and about 200,000 words with formulas,
// exported as Markdown and as HTML in headless chromium through the export module, beside pandoc
// converting the same Markdown to a standalone HTML file with MathML on this machine. Prints
// medians, the first round apart (it loads the export module, as a writer's first export does) and
// the longest main-thread task, and writes them to bench/results/export.json.
//
//   node bench/export/run.mjs [rounds] [--profile]    # default 5; needs Debian's pandoc
//
// --profile: the first round of each format runs under Chromium's sampling profiler, and the
// functions that took its time are listed (from an unminified build of the page).
import { execFileSync } from "node:child_process";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { buildPage, envDefines, launchChromium, profiled, servePage } from "../lib/page.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const { buildDefaults } = await import(pathToFileURL(join(here, "../../web/buildSettings.ts")).href).catch(
  () => ({ buildDefaults: {} }),
);

const args = process.argv.slice(2);
const profile = args.includes("--profile");
const rounds = Number(args.find((arg) => !arg.startsWith("--")) ?? 5);
const work = await mkdtemp(join(tmpdir(), "qb-export-bench-"));
const outDir = join(work, "page");

// 300 chapters of 664 words each (plus headings and formulas): about 200,000 words. Every chapter
// holds a display formula over two lines and two inline formulas, so the typesetter runs 900 times.
const vocabulary =
  "the quiet harbour kept its lamps burning while rain walked across slate roofs and a letter waited".split(
    " ",
  );
const items = [];
for (let n = 0; n < 300; n += 1) {
  const words = [];
  for (let w = 0; w < 664; w += 1) {
    words.push(vocabulary[(n * 7 + w * 13) % vocabulary.length]);
    if (w === 200) words.push(`with $x_${n}^2$ and $\\alpha + ${n}$`);
    if (w === 400) words.push(`\n\n$$\n\\sum_{k=1}^{${n + 1}} k = \\frac{${n + 1}(${n + 2})}{2}\n$$\n\n`);
    if (w % 90 === 89) words.push("\n\n");
  }
  items.push({
    id: `c${n}`,
    kind: "chapter",
    title: "",
    body: `# Chapter ${n + 1}\n\n<!-- guide -->\n\n` + words.join(" "),
    updated: 0,
    versions: [],
  });
}
const book = { id: "b", title: "Harbour Lights", author: "A. Writer", lang: "en", created: 0, items, activeId: "c0" };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Profiled pages are built unminified, so the profile names the front end's own functions.
await buildPage({ root: here, outDir, define: envDefines(buildDefaults), build: profile ? { minify: false } : {} });
const server = await servePage(outDir);
const { origin } = server;

const browser = await launchChromium();
try {
  const page = await browser.newPage({ acceptDownloads: false });
  await page.goto(origin + "/");
  await page.waitForFunction(() => "runExportRound" in window);

  // pandoc gets the very Markdown that our Markdown export writes.
  const markdown = join(work, "book.md");
  await writeFile(markdown, await page.evaluate((b) => window.prepareExportBenchmark(b), book));
  const words = (await readFile(markdown, "utf8")).split(/\s+/).filter(Boolean).length;
  const pandocTimes = [];
  for (let round = 0; round < rounds; round += 1) {
    const start = process.hrtime.bigint();
    execFileSync("pandoc", ["-f", "markdown", "-t", "html5", "-s", "--mathml", "--metadata", "title=Harbour Lights", "-o", join(work, "out.html"), markdown]);
    pandocTimes.push(Number(process.hrtime.bigint() - start) / 1e6);
  }

  const profiles = {};
  const exportRounds = async (format) => {
    const runs = [];
    for (let round = 0; round < rounds; round += 1) {
      const run = () => page.evaluate((f) => window.runExportRound(f), format);
      if (profile && round === 0) {
        const { result, profile: summary } = await profiled(page, run);
        runs.push(result);
        profiles[format] = summary;
      } else runs.push(await run());
    }
    return runs;
  };
  const md = await exportRounds("md");
  const html = await exportRounds("html");
  const pandoc = median(pandocTimes);
  const figures = (runs) => {
    const times = runs.map((run) => run.ms);
    const later = runs.slice(1);
    return {
      medianMs: Number(median(times).toFixed(1)),
      rangeMs: [Number(Math.min(...times).toFixed(1)), Number(Math.max(...times).toFixed(1))],
      firstRoundMs: Number(times[0].toFixed(1)),
      firstRoundLongestTaskMs: Math.max(0, ...runs[0].tasks),
      laterRoundsLongestTaskMs: Math.max(0, ...later.flatMap((run) => run.tasks)),
      longestTaskMs: Math.max(0, ...runs.flatMap((run) => run.tasks)),
      bytes: runs[0].bytes,
      longTasksPerRoundMs: runs.map((run) => run.tasks),
    };
  };
  const result = {
    chapters: items.length,
    words,
    formulas: items.length * 3,
    rounds,
    markdown: figures(md),
    html: figures(html),
    pandocHtmlMedianMs: Number(pandoc.toFixed(1)),
    pandocHtmlBytes: (await readFile(join(work, "out.html"))).length,
    htmlOverPandoc: Number((median(html.map((run) => run.ms)) / pandoc).toFixed(3)),
    markdownOverPandoc: Number((median(md.map((run) => run.ms)) / pandoc).toFixed(4)),
    loadAverage: (await readFile("/proc/loadavg", "utf8")).split(" ").slice(0, 3).map(Number),
    ...(profile ? { firstRoundProfiles: profiles } : {}),
  };
  console.log(JSON.stringify(result, null, 2));
  const results = fileURLToPath(new URL("../results/", import.meta.url));
  await mkdir(results, { recursive: true });
  await writeFile(join(results, "export.json"), JSON.stringify(result, null, 2) + "\n");
} finally {
  await browser.close();
  server.close();
  await rm(work, { recursive: true, force: true });
}
