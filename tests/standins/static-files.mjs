// Serves a built front end the way the desktop shell does: a path that names
// no file gets index.html, so the page's own routes load. Shared by the
// stand-in account service (which serves the page at its own origin) and the
// end-to-end harness.
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

export const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".json": "application/json",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
};

/**
 * Answers `res` with the file of `root` that the request path `path` names, or
 * with `root`'s index.html; a path that leaves `root` (or cannot be decoded)
 * gets index.html too. 404 only when there is no front end at all.
 */
export async function serveFrontEnd(res, root, path) {
  const base = resolve(root);
  let relative;
  try {
    relative = normalize(decodeURIComponent(path));
  } catch {
    relative = "/";
  }
  if (relative.endsWith("/")) relative += "index.html";
  let file = resolve(join(base, relative));
  if (file !== base && !file.startsWith(base + sep))
    file = join(base, "index.html");
  try {
    if (!(await stat(file)).isFile()) throw new Error("not a file");
  } catch {
    file = join(base, "index.html");
  }
  try {
    const content = await readFile(file);
    res.writeHead(200, {
      "content-type": contentTypes[extname(file)] ?? "application/octet-stream",
    });
    res.end(content);
  } catch {
    res.writeHead(404, { "content-type": "text/plain" });
    res.end("no front end built");
  }
}
