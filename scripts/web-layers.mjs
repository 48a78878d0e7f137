#!/usr/bin/env node
// Checks the front end's folder layers: every relative import in web/**/*.ts(x) (static, type-only,
// re-export and dynamic import alike) is an edge from the importing file's folder to the imported
// file's folder, and any circle between folders is reported, since a circle means a layer sits in
// the wrong place. It also lists the source files each folder holds directly and names the folders
// past the size at which a folder is usually two features.
//
//   node scripts/web-layers.mjs          prints the circles (if any) and the crowded folders
//   node scripts/web-layers.mjs --list   also prints every folder with its file count and imports
//
// A folder and the folders nested in it are one feature (its index.ts is their shared face), so an
// import between a folder and one of its own subfolders draws no edge; circles between sibling
// folders, or any two unrelated ones, still count.
//
// Exit status 1 when a circle is found; crowded folders are only reported.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const FOLDER_FILE_LIMIT = 30;
const root = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "..",
  "web",
);
const skipped = new Set(["node_modules", "dist", "public"]);

function sourceFiles(dir) {
  const found = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    if (entry.isDirectory()) {
      if (!skipped.has(entry.name) && !entry.name.startsWith("."))
        found.push(...sourceFiles(path.join(dir, entry.name)));
    } else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts")) {
      found.push(path.join(dir, entry.name));
    }
  }
  return found;
}

// Comments are blanked first so an example import inside a comment draws no edge.
function stripComments(text) {
  return text
    .replace(/\/\*[\s\S]*?\*\//g, "")
    .replace(/(^|[^:'"`])\/\/.*$/gm, "$1");
}

const specifierPattern =
  /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)['"](\.{1,2}\/[^'"]*)['"]/gm;

function resolveImport(fromFile, specifier) {
  const base = path.resolve(path.dirname(fromFile), specifier);
  const candidates = [
    base,
    `${base}.ts`,
    `${base}.tsx`,
    path.join(base, "index.ts"),
    path.join(base, "index.tsx"),
  ];
  return candidates.find(
    (candidate) => fs.existsSync(candidate) && fs.statSync(candidate).isFile(),
  );
}

const folderOf = (file) => path.relative(root, path.dirname(file)) || ".";
const nested = (inner, outer) => outer !== "." && inner.startsWith(`${outer}/`);

const files = sourceFiles(root);
const filesPerFolder = new Map();
const edges = new Map(); // folder -> Map(folder -> example "file -> file")
for (const file of files) {
  const folder = folderOf(file);
  filesPerFolder.set(folder, (filesPerFolder.get(folder) ?? 0) + 1);
  if (!edges.has(folder)) edges.set(folder, new Map());
  const text = stripComments(fs.readFileSync(file, "utf8"));
  for (const match of text.matchAll(specifierPattern)) {
    const target = resolveImport(file, match[1]);
    if (!target) continue;
    const targetFolder = folderOf(target);
    if (targetFolder === folder || edges.get(folder).has(targetFolder))
      continue;
    if (nested(folder, targetFolder) || nested(targetFolder, folder)) continue;
    edges
      .get(folder)
      .set(
        targetFolder,
        `${path.relative(root, file)} -> ${path.relative(root, target)}`,
      );
  }
}

// Tarjan's strongly connected components: each component of more than one folder is a circle.
function circles() {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const visit = (folder) => {
    index.set(folder, counter);
    low.set(folder, counter);
    counter += 1;
    stack.push(folder);
    onStack.add(folder);
    for (const next of edges.get(folder)?.keys() ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(folder, Math.min(low.get(folder), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(folder, Math.min(low.get(folder), index.get(next)));
      }
    }
    if (low.get(folder) === index.get(folder)) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        onStack.delete(member);
        component.push(member);
      } while (member !== folder);
      if (component.length > 1) found.push(component.sort());
    }
  };
  for (const folder of [...edges.keys()].sort())
    if (!index.has(folder)) visit(folder);
  return found;
}

const listing = process.argv.includes("--list");
const folders = [...filesPerFolder.keys()].sort();
if (listing) {
  for (const folder of folders) {
    const targets = [...(edges.get(folder)?.keys() ?? [])].sort();
    console.log(
      `${folder} (${filesPerFolder.get(folder)} files) -> ${targets.join(", ") || "(none)"}`,
    );
  }
}

const crowded = folders.filter(
  (folder) => filesPerFolder.get(folder) > FOLDER_FILE_LIMIT,
);
for (const folder of crowded) {
  console.log(
    `crowded: web/${folder} holds ${filesPerFolder.get(folder)} source files (more than ${FOLDER_FILE_LIMIT})`,
  );
}

const found = circles();
for (const component of found) {
  console.log(
    `circle between folders: ${component.map((folder) => `web/${folder}`).join(", ")}`,
  );
  const members = new Set(component);
  for (const folder of component) {
    for (const [target, example] of edges.get(folder))
      if (members.has(target)) console.log(`  ${example}`);
  }
}
console.log(
  `${files.length} files in ${folders.length} folders, ${found.length} folder circles`,
);
process.exit(found.length > 0 ? 1 : 0);
