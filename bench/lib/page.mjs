// What every browser benchmark needs around its page: the front end's own Vite and playwright-core
// (so a bench measures the versions the app ships with), a build of the bench page, a static server
// for it on 127.0.0.1, and a headless chromium that cannot reach anything else.
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { readFile } from "node:fs/promises";
import { extname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

export const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const webRequire = createRequire(join(webDir, "package.json"));
export const { chromium } = webRequire("playwright-core");

/** `import.meta.env` definitions for a build made without the app's Vite config. */
export function envDefines(settings) {
  const define = {};
  for (const [key, value] of Object.entries(settings)) define[`import.meta.env.${key}`] = JSON.stringify(value);
  return define;
}

/** Builds the page under `root` into `outDir`; `build` adds to the build options, the rest to the top level. */
export async function buildPage({ root, outDir, build: extra = {}, ...options }) {
  const { build } = await import(pathToFileURL(webRequire.resolve("vite")).href);
  await build({
    configFile: false,
    root,
    logLevel: "error",
    ...options,
    // No preload polyfill: the bench page's first script should be the page's own code.
    build: { outDir, emptyOutDir: true, modulePreload: { polyfill: false }, ...extra },
  });
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };

/**
 * Serves `outDir` on a free port of 127.0.0.1 until `close()`; "/" is `index`, and `files` maps
 * further paths to files outside the build (an input the page fetches).
 */
export async function servePage(outDir, { index = "index.html", files = {} } = {}) {
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname.replace(/\.\.+/g, "");
    const file = files[path] ?? join(outDir, path === "/" ? index : path);
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/** Headless Debian chromium; every host but 127.0.0.1 fails to resolve, so nothing off the machine skews a figure. */
export function launchChromium() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"],
  });
}

/**
 * A fresh browser context for a benchmark page: the window size the benchmarks measure at, and every
 * request to a host other than 127.0.0.1 aborted, so that nothing off the machine skews a figure.
 */
export async function newBenchContext(browser, { width = 1200, height = 800 } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.route(
    (url) => url.hostname !== "127.0.0.1",
    (route) => route.abort(),
  );
  return context;
}

/**
 * Runs `work` while Chromium's sampling profiler watches `page`; resolves with what `work` gave and
 * the summary of the profile (own time and time on the stack per function, in ms).
 */
export async function profiled(page, work) {
  const { summariseProfile } = await import("../web-typing/app.mjs");
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  const result = await work();
  const { profile } = await cdp.send("Profiler.stop");
  await cdp.detach();
  return { result, profile: summariseProfile(profile, 1, 20) };
}
