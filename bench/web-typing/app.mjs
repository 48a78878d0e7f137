// Typing in the real app: the built front end served as the end-to-end tests
// serve it, a new book made through the library page, a long chapter pasted
// into its editor and keys typed one at a time in the middle of it. With
// `profile` the typing runs under Chromium's sampling profiler and the
// functions that took the time are listed per keystroke.
import { mkdtemp, rm } from "node:fs/promises";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { benchChapter } from "./chapter.mjs";
import { benchBook, openVersionsTab, storeBenchBook } from "./book.mjs";
import { newBenchContext } from "../lib/page.mjs";

const picture =
  "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==";

const quantile = (sorted, q) =>
  sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const ms = (value) => Number(value.toFixed(2));

// Scrolls to the middle of the chapter and puts the caret in a plain paragraph
// there, below the upper third, with the preview's widgets around it.
async function placeCaret() {
  const content = document.querySelector(".cm-content");
  let scroller = content;
  while (
    scroller &&
    !(
      scroller.scrollHeight > scroller.clientHeight + 10 &&
      /auto|scroll/.test(getComputedStyle(scroller).overflowY)
    )
  )
    scroller = scroller.parentElement;
  if (scroller) scroller.scrollTop = scroller.scrollHeight / 2;
  for (let i = 0; i < 10; i++)
    await new Promise((resolve) => requestAnimationFrame(resolve));
  const box = (scroller ?? content).getBoundingClientRect();
  const plainText = (line) =>
    [...line.childNodes].find(
      (node) => node.nodeType === Node.TEXT_NODE && node.data.length > 20,
    );
  const visible = [...content.querySelectorAll(".cm-line")].filter((line) => {
    const r = line.getBoundingClientRect();
    return (
      r.top >= Math.max(box.top, 0) &&
      r.bottom <= Math.min(box.bottom, innerHeight) &&
      plainText(line)
    );
  });
  const lines = [
    ...visible.filter(
      (line) => line.getBoundingClientRect().top > box.top + box.height * 0.3,
    ),
    ...visible,
  ];
  if (lines.length === 0) return "no paragraph on screen";
  content.focus();
  getSelection().collapse(plainText(lines[0]), 10);
  for (let i = 0; i < 3; i++)
    await new Promise((resolve) => requestAnimationFrame(resolve));
  return "placed";
}

// Per keydown: its timestamp to a message posted from the next animation
// frame (it arrives once that frame is painted).
function installMeter() {
  const frame = [];
  let pending = [];
  let waiters = [];
  window.bench = {
    frame,
    until: (n) =>
      new Promise((resolve) =>
        frame.length >= n ? resolve() : waiters.push({ n, resolve }),
      ),
  };
  const frames = new MessageChannel();
  frames.port1.onmessage = () => {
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
      pending.push(event.timeStamp);
      requestAnimationFrame(() => frames.port2.postMessage(0));
    },
    true,
  );
}

/** Sums a CPU profile's samples per function: own time and time on the stack. */
export function summariseProfile(profile, keystrokes, top = 25) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes)
    for (const child of node.children ?? []) parent.set(child, node.id);
  const label = (node) => {
    const { functionName, url, lineNumber } = node.callFrame;
    const file = url ? url.replace(/^.*\//, "") : "";
    return `${functionName || "(anonymous)"}${file ? ` ${file}:${lineNumber + 1}` : ""}`;
  };
  const self = new Map();
  const total = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    let id = profile.samples[i];
    const own = label(byId.get(id));
    self.set(own, (self.get(own) ?? 0) + dt);
    const seen = new Set();
    while (id !== undefined) {
      const name = label(byId.get(id));
      if (!seen.has(name)) {
        seen.add(name);
        total.set(name, (total.get(name) ?? 0) + dt);
      }
      id = parent.get(id);
    }
  }
  const table = (map) =>
    [...map]
      .filter(([name]) => !/^\((root|idle|program)\)/.test(name))
      .sort((a, b) => b[1] - a[1])
      .slice(0, top)
      .map(([name, t]) => ({ fn: name, msPerKey: ms(t / keystrokes) }));
  const sampled = profile.timeDeltas.slice(1).reduce((sum, dt) => sum + dt, 0);
  const idle = self.get("(idle)") ?? 0;
  return {
    // Everything the page's main thread did while typing (script, style,
    // layout, paint and collection), per key.
    busyMsPerKey: ms((sampled / 1000 - idle) / keystrokes),
    idleMsPerKey: ms(idle / keystrokes),
    programMsPerKey: ms((self.get("(program)") ?? 0) / keystrokes),
    gcMsPerKey: ms((self.get("(garbage collector)") ?? 0) / keystrokes),
    self: table(self),
    onStack: table(total),
  };
}

export async function benchApp({
  webDir,
  keystrokes,
  words,
  profile,
  slowdown = 1,
  book = false,
  dist,
  secondPage = false,
}) {
  const requireFromWeb = createRequire(join(webDir, "package.json"));
  const load = (name) =>
    import(pathToFileURL(requireFromWeb.resolve(name)).href);
  const { runnerImport, build } = await load("vite");
  const { module: harness } = await runnerImport(
    join(webDir, "e2e/harness.ts"),
    { configFile: false, logLevel: "error" },
  );
  // The profile needs readable names: it runs on an unminified build of the
  // same sources; the timing runs on the built dist/ itself.
  let root = dist;
  if (profile) {
    root = await mkdtemp(join(tmpdir(), "qb-typing-app-"));
    process.env.NODE_ENV = "production";
    await build({
      root: webDir,
      mode: "production",
      build: { outDir: root, minify: false, emptyOutDir: true },
      logLevel: "error",
    });
  }
  const server = await harness.serveDist(root);
  const browser = await harness.launchChromium();
  try {
    const context = await newBenchContext(browser);
    const page = await context.newPage();
    const errors = harness.collectPageErrors(page);
    await page.goto(server.origin + "/");
    let measured;
    if (book) {
      // The big book with the sidebar pinned and the versions tab open: a
      // keystroke must not redraw the whole tree or the panel.
      const big = benchBook();
      await page.waitForSelector(".workspace-library");
      await page.evaluate(
        `(${storeBenchBook})(${JSON.stringify(big.library)})`,
      );
      await page.reload();
      await page.waitForSelector(".cm-content");
      const opened = await page.evaluate(`(${openVersionsTab})()`);
      if (opened !== "opened") throw new Error(opened);
      measured = { words: big.words, characters: big.chapters + " items" };
    } else {
      await page.click(".workspace-header .btn.primary");
      await page.click(".template-dialog .tpl");
      await page.waitForSelector(".cm-content");
      const chapter = benchChapter("bench://x", words);
      const text = chapter.text.replaceAll(
        "bench://x/pic.png",
        "data:image/png;base64," + picture,
      );
      await page.evaluate(async (text) => {
        const content = document.querySelector(".cm-content");
        content.focus();
        getSelection().selectAllChildren(content);
        getSelection().collapseToEnd();
        await new Promise((resolve) => requestAnimationFrame(resolve));
        const data = new DataTransfer();
        data.setData("text/plain", text);
        content.dispatchEvent(
          new ClipboardEvent("paste", {
            clipboardData: data,
            bubbles: true,
            cancelable: true,
          }),
        );
      }, "\n\n" + text);
      await page.waitForSelector(".status[data-state=saved]", {
        timeout: 300_000,
      });
      measured = { words: chapter.words, characters: text.length };
    }
    // A second tab of the library, open on the same book and left alone: it
    // follows every write of the typing tab, and the typing must not feel it.
    let idle = null;
    let idleErrors = [];
    if (secondPage) {
      idle = await context.newPage();
      idleErrors = harness.collectPageErrors(idle);
      await idle.goto(server.origin + "/");
      await idle.waitForSelector(".cm-content");
      await page.bringToFront();
    }
    const placed = await page.evaluate(placeCaret);
    if (placed !== "placed") throw new Error(placed);
    await page.waitForTimeout(1000);
    await page.evaluate(installMeter);

    const cdp =
      profile || slowdown > 1 ? await context.newCDPSession(page) : null;
    // A slower processor, as Chromium emulates it: work that a fast machine
    // hides inside the frame shows up in the frame times.
    if (slowdown > 1)
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: slowdown });
    if (profile) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
      await cdp.send("Profiler.start");
    }
    const keys = "the tide comes in slowly ";
    for (let i = 0; i < keystrokes; i++) {
      const key = keys[i % keys.length];
      await page.keyboard.press(key === " " ? "Space" : key);
      await page.evaluate((n) => window.bench.until(n), i + 1);
    }
    const cpu = profile ? (await cdp.send("Profiler.stop")).profile : null;
    if (slowdown > 1)
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const { frame } = await page.evaluate(() => window.bench);
    const frames = frame.sort((a, b) => a - b);
    const status = await page.textContent(".status");
    // The idle tab has caught up with the typed text once the last write has landed.
    let secondPageCaughtUp;
    if (idle) {
      await page.waitForSelector(".status[data-state=saved]", {
        timeout: 30_000,
      });
      // The status lines count the chapter's words, whichever marks each tab
      // shows around its caret.
      const words = (status) => status.split(" ·")[0];
      const typed = words(await page.textContent(".status"));
      secondPageCaughtUp = await idle
        .waitForFunction(
          (count) =>
            document.querySelector(".status")?.textContent.split(" ·")[0] ===
            count,
          typed,
          { timeout: 30_000 },
        )
        .then(
          () => true,
          () => false,
        );
    }
    await context.close();
    if (errors.length + idleErrors.length > 0)
      throw new Error([...errors, ...idleErrors].join("\n"));
    return {
      app: profile ? "unminified build of web/" : "dist/",
      ...(idle ? { secondPage: "open and idle", secondPageCaughtUp } : {}),
      slowdown,
      ...measured,
      status,
      keystrokes: frames.length,
      medianMs: ms(quantile(frames, 0.5)),
      p95Ms: ms(quantile(frames, 0.95)),
      maxMs: ms(frames.at(-1)),
      ...(cpu ? { profile: summariseProfile(cpu, frames.length) } : {}),
    };
  } finally {
    await browser.close();
    await server.close();
    if (root && root !== dist) await rm(root, { recursive: true, force: true });
  }
}
