// The editor's state update per key in Node: the Markdown parse that runs inside it is the part
// that can grow with the chapter. Run from anywhere:
//   node bench/web-typing/parse.mjs [keys=60] [--words=N ...]
// For the 30,000-word chapter and the 1,350,000-word one (about 10 MB) it makes an editor state
// with the editor's Markdown language, parses its tree as far as the middle plus 100,000
// characters (what an editor scrolled to the middle has) or to the end, then types `keys`
// characters one at a time in a paragraph in the middle and reports the median and 95th
// percentile of `state.update(...).state` per key, and how far the tree reaches after the keys
// (a parse that ran out of its time budget leaves the tree just past the edit).
import { fileURLToPath, pathToFileURL } from "node:url";
import { createRequire } from "node:module";
import { join } from "node:path";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { benchChapter } from "./chapter.mjs";

const webDir = fileURLToPath(new URL("../../web/", import.meta.url));
const webRequire = createRequire(join(webDir, "package.json"));
const args = process.argv.slice(2);
const keys = Number(args.find((arg) => !arg.startsWith("--")) ?? 60);
const sizes = args
  .filter((arg) => arg.startsWith("--words="))
  .map((arg) => Number(arg.slice(8)));

// The editor's own TypeScript modules, bundled with the front end's Vite into one module for Node
// (one copy of each CodeMirror package, as in the app).
const { build } = await import(pathToFileURL(webRequire.resolve("vite")).href);
const outDir = await mkdtemp(join(tmpdir(), "qb-parse-bench-"));
const entry = join(outDir, "entry.mjs");
await writeFile(
  entry,
  [
    `export { markdownSupport } from ${JSON.stringify(join(webDir, "editor/markdown/markdownSetup.ts"))};`,
    `export { EditorState } from ${JSON.stringify(join(webDir, "node_modules/@codemirror/state/dist/index.js"))};`,
    `export { ensureSyntaxTree, syntaxTree } from ${JSON.stringify(join(webDir, "node_modules/@codemirror/language/dist/index.js"))};`,
  ].join("\n"),
);
await build({
  configFile: false,
  root: webDir,
  logLevel: "error",
  build: {
    ssr: entry,
    outDir: join(outDir, "out"),
    minify: false,
    rollupOptions: { output: { format: "es", entryFileNames: "entry.mjs" } },
  },
  ssr: { noExternal: true },
});
const { markdownSupport, EditorState, ensureSyntaxTree, syntaxTree } =
  await import(pathToFileURL(join(outDir, "out", "entry.mjs")).href);
await rm(outDir, { recursive: true, force: true });

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};
const ms = (value) => Number(value.toFixed(2));

function typeIn(text, parsedTo) {
  let state = EditorState.create({ doc: text, extensions: markdownSupport });
  const to =
    parsedTo === "whole"
      ? text.length
      : Math.min(text.length, (text.length >> 1) + 100_000);
  if (!ensureSyntaxTree(state, to, 600_000))
    throw new Error("the first parse did not finish");
  // The caret in the middle of a paragraph line, as a writer types in running text.
  let at = text.indexOf("\n\n", text.length >> 1) + 2;
  at = text.indexOf(" ", at + 10);
  const times = [];
  for (let i = 0; i < keys; i++) {
    const start = performance.now();
    state = state.update({
      changes: { from: at, insert: "x" },
      selection: { anchor: at + 1 },
    }).state;
    times.push(performance.now() - start);
    at++;
  }
  return {
    parsedTo,
    medianMs: ms(percentile(times, 0.5)),
    p95Ms: ms(percentile(times, 0.95)),
    treeReachesAfter: syntaxTree(state).length,
    caret: at,
    length: state.doc.length,
  };
}

// A first round in a short chapter, so that no figure holds the engine's compiling of the parser.
typeIn(benchChapter("http://127.0.0.1", 3_000).text, "whole");
for (const words of sizes.length ? sizes : [30_000, 1_350_000]) {
  const { text } = benchChapter("http://127.0.0.1", words);
  for (const parsedTo of ["middle+100k", "whole"])
    console.log(
      JSON.stringify({
        words,
        characters: text.length,
        keys,
        ...typeIn(text, parsedTo),
      }),
    );
}
