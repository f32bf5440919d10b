// A loopback HTTP relay for pages that read the backend's event streams.
// The route-based relay (app-origin-relay.mjs) hands back whole answers, so an
// endless event stream never arrives through it; this one pipes each answer
// as it comes. Like the shell's pages, every request reaches the backend with
// the app origin, and the answer carries CORS for the test page's origin.
// `seen` receives {method, path, headers, at} per request; `answers` stands in
// for GET endpoints by path + query. A backend that stopped answers 502.
import http from "node:http";
import { APP_ORIGIN } from "./app-origin-relay.mjs";

export async function startStreamRelay({ apiBase, pageOrigin, seen = [], answers = {} }) {
  const target = new URL(apiBase);
  const open = new Set();
  const cors = (extra = {}) => ({ "access-control-allow-origin": pageOrigin, ...extra });

  const server = http.createServer((req, res) => {
    seen.push({ method: req.method, path: req.url, headers: req.headers, at: Date.now() });
    if (req.method === "OPTIONS") {
      res.writeHead(
        204,
        cors({
          "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
          "access-control-allow-headers": req.headers["access-control-request-headers"] ?? "*",
          "access-control-max-age": "600",
        }),
      );
      res.end();
      return;
    }
    const fixed = req.method === "GET" ? answers[req.url] : undefined;
    if (fixed !== undefined) {
      res.writeHead(200, cors({ "content-type": "application/json" }));
      res.end(JSON.stringify(fixed));
      return;
    }
    const headers = { ...req.headers, host: target.host, origin: APP_ORIGIN };
    const upstream = http.request({ host: target.hostname, port: target.port, path: req.url, method: req.method, headers }, (answer) => {
      const out = { ...answer.headers };
      delete out["access-control-allow-origin"];
      res.writeHead(answer.statusCode ?? 502, cors(out));
      open.add(res);
      answer.pipe(res);
      // A backend that went away mid-answer ends the page's side too.
      answer.on("close", () => {
        open.delete(res);
        if (!res.writableEnded) res.destroy();
      });
    });
    upstream.on("error", () => {
      if (res.headersSent) return res.destroy();
      res.writeHead(502, cors({ "content-type": "application/json" }));
      res.end('{"detail":"relay: service unreachable"}');
    });
    req.pipe(upstream);
    res.on("close", () => upstream.destroy());
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  return {
    base,
    seen,
    close: () =>
      new Promise((resolve) => {
        for (const res of open) res.destroy();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
