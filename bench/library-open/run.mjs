// Opening a big library in the web edition: 300 chapters with 40 versions
// each, stored as the guest library in either layout, and the page started on
// it in headless Chromium. Run from anywhere, after `cd web && npx vite build`:
//   node bench/library-open/run.mjs [runs=3] [--layout=first|parted|both]
// For each layout and run it reports the time from the start of navigation to
// the open chapter's text on screen, and the page's long tasks (the engine's
// `longtask` entries, every main-thread task over 50 ms) up to a second after
// that text showed.
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { summariseProfile } from "../web-typing/app.mjs";
import { benchBook, storeBenchBook } from "../web-typing/book.mjs";
import { newBenchContext } from "../lib/page.mjs";

const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const requireFromWeb = createRequire(join(webDir, "package.json"));
const load = (name) => import(pathToFileURL(requireFromWeb.resolve(name)).href);
const flags = process.argv.slice(2).filter((arg) => arg.startsWith("--"));
const numbers = process.argv.slice(2).filter((arg) => !arg.startsWith("--"));
const runs = Number(numbers[0] ?? 3);
const which =
  flags.find((flag) => flag.startsWith("--layout="))?.slice(9) ?? "both";
// --profile: the start runs under Chromium's sampling profiler and the functions that took the
// time are listed (with the built dist/, so the front end's own names are minified).
const profile = flags.includes("--profile");
// --trace: the start runs under Chromium's tracing, and each main-thread task over 200 ms is listed
// with the time its thread was on a processor and what ran in it. On a loaded machine a task's
// length is mostly time spent waiting for a processor; its thread time says what the page asked.
const tracing = flags.includes("--trace");
// --dist=path: another build of the front end (e.g. an older one, for the figures before a change).
const dist = flags.find((flag) => flag.startsWith("--dist="))?.slice(7);

const ms = (value) => Number(value.toFixed(1));

// Before the page's own scripts: every long task of the page, kept for the run.
const watchLongTasks = () => {
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      window.__longTasks.push({
        start: entry.startTime,
        duration: entry.duration,
      });
  }).observe({ type: "longtask", buffered: true });
};

// In the page: resolves with the time (since navigation start) at which the
// editor first holds the open chapter's heading.
const textShown = (heading) =>
  new Promise((resolve) => {
    const check = () => {
      const content = document.querySelector(".cm-content");
      if (content && content.textContent.includes(heading))
        resolve(performance.now());
      else requestAnimationFrame(check);
    };
    check();
  });

// From a trace: the page's main-thread tasks over 200 ms (wall), each with its thread time and the
// events inside it that took the most thread time, and the longest thread time of any task.
function longTasksOf({ traceEvents: events }) {
  const mains = new Set(
    events
      .filter(
        (e) => e.name === "thread_name" && e.args.name === "CrRendererMain",
      )
      .map((e) => e.pid + ":" + e.tid),
  );
  const start = events.find((e) => e.name === "navigationStart")?.ts ?? 0;
  const onMain = events.filter(
    (e) =>
      mains.has(e.pid + ":" + e.tid) && e.ph === "X" && e.dur !== undefined,
  );
  const tasks = onMain.filter((e) => e.name === "RunTask");
  const list = tasks
    .filter((task) => task.dur > 200_000)
    .sort((a, b) => b.dur - a.dur)
    .map((task) => {
      const inside = new Map();
      for (const e of onMain) {
        if (e === task || e.ts < task.ts || e.ts + e.dur > task.ts + task.dur)
          continue;
        if ((e.tdur ?? e.dur) < 5000 || e.name.startsWith("V8.GC_")) continue;
        const data = e.args?.data ?? {};
        const what = [e.name, data.functionName ?? data.type ?? ""]
          .join(" ")
          .trim();
        inside.set(what, (inside.get(what) ?? 0) + (e.tdur ?? e.dur));
      }
      return {
        atMs: ms((task.ts - start) / 1000),
        wallMs: ms(task.dur / 1000),
        threadMs: ms((task.tdur ?? 0) / 1000),
        inside: [...inside]
          .sort((a, b) => b[1] - a[1])
          .slice(0, 6)
          .map(([what, tdur]) => `${what} ${ms(tdur / 1000)}`),
      };
    });
  return {
    longestThreadMs: ms(
      Math.max(0, ...tasks.map((task) => (task.tdur ?? 0) / 1000)),
    ),
    over200Ms: list,
  };
}

async function main() {
  const { runnerImport } = await load("vite");
  const { module: harness } = await runnerImport(
    join(webDir, "e2e/harness.ts"),
    {
      configFile: false,
      logLevel: "error",
    },
  );
  const big = benchBook({
    chapters: 300,
    wordsPerChapter: 600,
    versionsPerChapter: 40,
  });
  const book = big.library.books[0];
  const open = book.items.find((item) => item.id === book.activeId);
  const heading = open.body.split("\n")[0].slice(2);
  let characters = 0;
  for (const item of book.items) {
    characters += item.body.length;
    for (const version of item.versions) characters += version.body.length;
  }
  const server = await harness.serveDist(dist);
  const browser = await harness.launchChromium();
  const results = [];
  try {
    for (const layout of which === "both" ? ["first", "parted"] : [which]) {
      for (let run = 0; run < runs; run++) {
        const context = await newBenchContext(browser);
        const page = await context.newPage();
        const errors = harness.collectPageErrors(page);
        await page.goto(server.origin + "/");
        await page.waitForSelector(".workspace-library");
        await page.evaluate(
          `(${storeBenchBook})(${JSON.stringify(big.library)})`,
        );
        if (layout === "parted") {
          // The front end moves the first layout into the parted one with its first write: one
          // character typed at the end of the open chapter.
          await page.reload();
          await page.evaluate(`(${textShown})(${JSON.stringify(heading)})`);
          await page.click(".cm-content");
          await page.keyboard.press("Control+End");
          await page.keyboard.type(" ");
          await page.waitForFunction(
            () =>
              new Promise((resolve) => {
                const open = indexedDB.open("keyval-store");
                open.onsuccess = () => {
                  const request = open.result
                    .transaction("keyval")
                    .objectStore("keyval")
                    .count("quillborne:platform:v1:guest");
                  request.onsuccess = () => {
                    open.result.close();
                    resolve(request.result === 0);
                  };
                };
              }),
            null,
            { timeout: 120_000, polling: 500 },
          );
          await page.waitForSelector(".status[data-state=saved]", {
            timeout: 120_000,
          });
        }
        await page.close();
        const measured = await context.newPage();
        measured.on("pageerror", (error) => errors.push(String(error)));
        await measured.addInitScript(watchLongTasks);
        const cdp = profile ? await context.newCDPSession(measured) : null;
        if (cdp) {
          await cdp.send("Profiler.enable");
          await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
          await cdp.send("Profiler.start");
        }
        if (tracing)
          await browser.startTracing(measured, {
            categories: [
              "devtools.timeline",
              "disabled-by-default-devtools.timeline",
              "v8",
              "blink.user_timing",
            ],
          });
        await measured.goto(server.origin + "/");
        const shown = await measured.evaluate(
          `(${textShown})(${JSON.stringify(heading)})`,
        );
        await measured.waitForTimeout(1000);
        const cpu = cdp ? (await cdp.send("Profiler.stop")).profile : null;
        const trace = tracing
          ? longTasksOf(JSON.parse((await browser.stopTracing()).toString()))
          : null;
        const tasks = await measured.evaluate(() => window.__longTasks);
        const after = await measured.evaluate(() => performance.now());
        await context.close();
        if (errors.length > 0) throw new Error(errors.join("\n"));
        const before = tasks.filter((task) => task.start < shown);
        results.push({
          layout,
          run: run + 1,
          textShownMs: ms(shown),
          longestTaskMs: ms(Math.max(0, ...tasks.map((task) => task.duration))),
          longestBeforeTextMs: ms(
            Math.max(0, ...before.map((task) => task.duration)),
          ),
          longTasks: tasks.length,
          watchedMs: ms(after),
          ...(cpu ? { profile: summariseProfile(cpu, 1, 30) } : {}),
          ...(trace ? { trace } : {}),
        });
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(
    JSON.stringify(
      { items: book.items.length, versionsPerChapter: 40, characters, results },
      null,
      2,
    ),
  );
}

await main();
