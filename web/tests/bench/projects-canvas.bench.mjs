// Benchmark (not a test): script time of one galaxy and one constellation
// frame with 14 projects in Debian's chromium, p50 / p95 / max of 300 frames
// each. Usage: node web/tests/bench/projects-canvas.bench.mjs [results.json]
import { writeFileSync } from "node:fs";
import { startProbe } from "../browser/support/probe-page.mjs";

const FRAMES = 300;
const TARGET_MS = 4;

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

const probe = await startProbe("tests/bench/projects-canvas-probe.ts", "projects-bench");
const results = {};
try {
  const context = await probe.browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.goto(probe.server.url("/index.html"), { waitUntil: "load" });
  await page.waitForFunction(() => typeof window.__projectsBench === "function");
  for (const kind of ["galaxy", "constellation"]) {
    const times = (await page.evaluate(([k, n]) => window.__projectsBench(k, n), [kind, FRAMES])).sort((a, b) => a - b);
    results[kind] = {
      frames: times.length,
      p50_ms: quantile(times, 0.5),
      p95_ms: quantile(times, 0.95),
      max_ms: times[times.length - 1],
      target_p95_ms: TARGET_MS,
    };
    const r = results[kind];
    console.log(`projects ${kind}: p50 ${r.p50_ms.toFixed(2)} ms, p95 ${r.p95_ms.toFixed(2)} ms, max ${r.max_ms.toFixed(2)} ms (target p95 < ${TARGET_MS} ms)`);
  }
  await context.close();
} finally {
  await probe.close();
}
if (process.argv[2]) writeFileSync(process.argv[2], `${JSON.stringify(results, null, 2)}\n`);
