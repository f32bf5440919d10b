// The main window as the shell starts it, for browser tests against the real
// backend: the built bundle on a static server, the API base and local token
// the shell's start-up script sets, a stored mode, the PIN gate passed once,
// and every request relayed to the backend with the app origin.
//
//   const app = await startLiveApp({ sources: { proxy_upstreams: { … } } });
//   if (app.skip) …                      // only when the backend was never built
//   const session = await app.openView("limits", { mode: "live" });
//   await app.postSettings({ … });        // the service, as another caller
//   await app.close();
import assert from "node:assert/strict";
import { openPage } from "./browser.mjs";
import { startPages } from "./pages.mjs";
import { startBackend } from "./backend.mjs";
import { relayWithAppOrigin } from "./app-origin-relay.mjs";
import { startStreamRelay } from "./stream-relay.mjs";

// The main window's live round (web/main/data/live-data.ts): one GET each,
// by path and query.
export const LIVE_ROUND = [
  "/stats?source=live",
  "/stats/providers?source=live",
  "/stats/spending?source=live",
  "/settings",
  "/stats/web_limits",
  "/stats?source=frontier",
  "/background/status",
];

// `files` are written into the backend's data folder; `sources` becomes its
// local-sources.json (capture-proxy upstreams and the like); `env` adds to the
// backend's environment.
export async function startLiveApp({ files = {}, sources = null, env = {} } = {}) {
  const all = sources ? { ...files, "local-sources.json": JSON.stringify(sources) } : files;
  const backend = await startBackend({ files: all, env });
  if (backend.skip) return { skip: backend.skip, close: async () => {} };
  const pages = await startPages();
  const { server, browser } = pages;

  // A request to the backend as a token holder sends it (not through a page).
  const api = (path, { method = "GET", body, mode = "live", headers = {} } = {}) =>
    fetch(`${backend.apiBase}${path}`, {
      method,
      headers: {
        "X-Vexa-Local-Token": backend.token,
        "X-Vexa-Mode": mode,
        ...(body === undefined ? {} : { "Content-Type": "application/json" }),
        ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });

  async function settings(mode = "live") {
    const res = await api("/settings", { mode });
    assert.equal(res.status, 200, "GET /settings");
    return res.json();
  }

  const postSettings = (body, mode = "live") => api("/settings", { method: "POST", body, mode });

  // The shell's start-up script, plus (once per page, not on reload) the
  // stored mode, a remembered pass of the PIN gate and the `stored`
  // localStorage entries ({ key: text }).
  async function prepare(page, { mode = "live", unlocked = true, stored = {}, apiBase = backend.apiBase } = {}) {
    await page.addInitScript(
      ([base, token, storedMode, pass, entries]) => {
        window.__VEXA_API_BASE = base;
        window.__VEXA_LOCAL_TOKEN = token;
        if (sessionStorage.getItem("vexa-test-prepared")) return;
        sessionStorage.setItem("vexa-test-prepared", "1");
        if (storedMode) localStorage.setItem("vexa_app_mode", storedMode);
        if (pass) localStorage.setItem("vexa_vault_authenticated", JSON.stringify({ unlocked_until: Date.now() + 3600000 }));
        for (const [key, text] of Object.entries(entries)) localStorage.setItem(key, text);
      },
      [apiBase, backend.token, mode, unlocked, stored],
    );
  }

  // A new page with the main window loaded and its first settings read.
  // `seen` collects the page's backend requests; `answers` stands in for GET
  // endpoints by path and query. With `streams` the page talks to the backend
  // through a piping relay (stream-relay.mjs), so its event streams arrive.
  // `beforeLoad(page)` runs last before the page loads (init scripts, media,
  // the page clock).
  async function openApp({
    mode = "live",
    unlocked = true,
    stored = {},
    viewport = { width: 1440, height: 1000 },
    seen = [],
    answers = {},
    streams = false,
    beforeLoad = async () => {},
  } = {}) {
    const session = await openPage(browser);
    await session.page.setViewportSize(viewport);
    if (streams) {
      const relay = await startStreamRelay({ apiBase: backend.apiBase, pageOrigin: server.origin, seen, answers });
      await prepare(session.page, { mode, unlocked, stored, apiBase: relay.base });
      const closePage = session.close;
      session.close = async () => {
        await closePage();
        await relay.close();
      };
    } else {
      await prepare(session.page, { mode, unlocked, stored });
      await relayWithAppOrigin(session.page, { apiBase: backend.apiBase, pageOrigin: server.origin, seen, answers });
    }
    await beforeLoad(session.page);
    const settingsRead = session.page.waitForResponse((r) => new URL(r.url()).pathname === "/settings" && r.request().method() === "GET");
    await session.page.goto(server.url("/index.html"), { waitUntil: "load" });
    if (unlocked) await settingsRead;
    return { ...session, seen };
  }

  // openApp, then the view chosen in the sidebar.
  async function openView(view, options = {}) {
    const session = await openApp(options);
    await session.page.locator(`.vexa-sidebar button[data-view="${view}"]`).click();
    await session.page.locator(`.vexa-view[data-view="${view}"]`).waitFor();
    return session;
  }

  async function close() {
    await pages.close();
    await backend.close();
  }

  return { backend, server, browser, api, settings, postSettings, prepare, openApp, openView, close };
}
