// Execution lanes across two windows of one origin in a real browser: a
// change waits for the "vexa-execution-lanes" Web Lock held elsewhere, then
// adopts the other window's saved lanes before writing, and a window that
// only shows the lanes follows the other's saves through storage events.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startProbe } from "./support/probe-page.mjs";
import { until } from "./support/until.mjs";

describe("execution lanes between windows", () => {
  let probe;
  let server;
  let browser;
  before(async () => {
    probe = await startProbe("tests/browser/agent-lanes-probe.ts", "agent-lanes");
    ({ server, browser } = probe);
  });
  after(async () => {
    await probe?.close();
  });

  test("a change waits for the lock, then merges over the other window's save", async () => {
    const context = await browser.newContext();
    const errors = [];
    try {
      const [a, b] = [await context.newPage(), await context.newPage()];
      for (const page of [a, b]) {
        page.on("pageerror", (error) => errors.push(error));
        await page.goto(server.url("/"), { waitUntil: "load" });
        await until(() => page.evaluate(() => window.__lanes !== undefined), 5000, "the probe");
      }

      // Window A holds the lock; B's change must wait for it.
      await a.evaluate(() => {
        window.__lockHeld = new Promise((held) => {
          navigator.locks.request(window.__laneApi.LANES_LOCK, () => {
            held(true);
            return new Promise((release) => (window.__releaseLock = release));
          });
        });
        return window.__lockHeld;
      });
      await b.evaluate(() => {
        const api = window.__laneApi;
        window.__bDone = api.store().update((s) => api.updateLane(s, "lane-codex", { branch: "from-b" }, Date.now()));
      });
      await until(async () => (await a.evaluate(async () => (await navigator.locks.query()).pending.length)) === 1, 5000, "B's lock request to queue");
      assert.equal(await a.evaluate(() => localStorage.getItem(window.__laneApi.LANES_KEY)), null);

      await a.evaluate(() => window.__releaseLock());
      assert.equal(await b.evaluate(() => window.__bDone), true);
      // A only shows the lanes: the storage event brings B's save.
      await until(async () => (await a.evaluate(() => window.__lanes.branches["lane-codex"])) === "from-b", 5000, "A to follow B's save");

      // A's own change adopts B's save first, so both survive.
      assert.equal(
        await a.evaluate(() => {
          const api = window.__laneApi;
          return api.store().update((s) => api.updateLane(s, "lane-hermes", { branch: "from-a" }, Date.now()));
        }),
        true,
      );
      await until(async () => (await b.evaluate(() => window.__lanes.branches["lane-hermes"])) === "from-a", 5000, "B to follow A's save");
      const stored = JSON.parse(await b.evaluate(() => localStorage.getItem(window.__laneApi.LANES_KEY)));
      const branches = Object.fromEntries(stored.lanes.filter((l) => l.branch).map((l) => [l.id, l.branch]));
      assert.deepEqual(branches, { "lane-codex": "from-b", "lane-hermes": "from-a" });
      assert.deepEqual(await b.evaluate(() => window.__lanes), { branches, pending: false, drafts: 0 });
      assert.deepEqual(errors.map(String), []);
    } finally {
      await context.close();
    }
  });
});
