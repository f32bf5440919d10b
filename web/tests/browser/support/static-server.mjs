// A static file server on 127.0.0.1 for browser tests, answering like the
// shell's asset lookup: the exact path, then path + ".html", then
// path + "/index.html", and last "/index.html".
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const MEDIA_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".txt": "text/plain; charset=utf-8",
};

export function mediaTypeFor(path) {
  return MEDIA_TYPES[extname(path).toLowerCase()] ?? "application/octet-stream";
}

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

// The file that answers a request path, or null; never a file outside root.
export async function resolveRequestPath(root, requestPath) {
  const base = resolve(root);
  for (const candidate of [requestPath, `${requestPath}.html`, `${requestPath}/index.html`, "/index.html"]) {
    const file = normalize(join(base, candidate));
    if (file !== base && !file.startsWith(base + sep)) continue;
    if (await isFile(file)) return file;
  }
  return null;
}

// Serves root; resolves to { origin, url(path), close() }.
export async function startStaticServer(root) {
  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url ?? "/", "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = await resolveRequestPath(root, path);
    if (!file) {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("not found");
      return;
    }
    const body = await readFile(file);
    res.writeHead(200, { "Content-Type": mediaTypeFor(file), "Cache-Control": "no-store" }).end(body);
  });
  await new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", done);
  });
  const { port } = server.address();
  const origin = `http://127.0.0.1:${port}`;
  return {
    origin,
    url: (path = "/") => new URL(path, origin).href,
    close: () => new Promise((done) => server.close(() => done())),
  };
}
