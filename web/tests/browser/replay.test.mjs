// The Session Replay view in a real browser against the real backend: each
// demo row of the timeline shows its latency bar, as long as the row's share
// of the slowest call, in the same column whatever badges the row carries.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bundleMissing } from "./support/browser.mjs";
import { startLiveApp } from "./support/live-app.mjs";

const bundleSkip = bundleMissing();
if (bundleSkip) console.log(`# replay browser tests skipped: ${bundleSkip}`);

describe("the Session Replay view", { skip: bundleSkip ?? false }, () => {
  let app;
  before(async () => {
    app = await startLiveApp();
  });
  after(async () => {
    await app?.close();
  });

  test("every timeline row shows its latency bar in one column, the slowest filling its track", async (t) => {
    if (app.skip) return t.skip(app.skip);
    const s = await app.openView("replay", { mode: "showcase" });
    await s.page.locator(".sr-row").first().waitFor();
    const rows = await s.page.$$eval(".sr-row", (list) =>
      list.map((row) => {
        const track = row.querySelector(".sr-row-bar-track").getBoundingClientRect();
        const bar = row.querySelector(".sr-row-bar").getBoundingClientRect();
        const latency = Number.parseInt(row.querySelector(".sr-row-latency").textContent, 10);
        return { trackLeft: Math.round(track.left), trackWidth: track.width, barWidth: bar.width, latency };
      }),
    );
    assert.ok(rows.length > 1, `${rows.length} rows`);
    const slowest = Math.max(...rows.map((r) => r.latency));
    for (const r of rows) {
      assert.ok(r.trackWidth >= 60, `a track ${r.trackWidth} px wide`);
      assert.equal(r.trackLeft, rows[0].trackLeft, "every track starts in the same column");
      // Within a pixel and a rounded millisecond of the row's share.
      assert.ok(Math.abs(r.barWidth - (r.latency / slowest) * r.trackWidth) <= 1.5, `bar ${r.barWidth} of ${r.trackWidth} for ${r.latency} ms of ${slowest}`);
    }
    assert.deepEqual(s.errors, []);
    await s.close();
  });
});
