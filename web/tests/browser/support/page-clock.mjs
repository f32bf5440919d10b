// "Nothing happens while hidden" on the page's own clock instead of the
// wall clock: the page's fake clock (installed before it loads, so it
// otherwise runs in step with real time) fires every timer due within the
// span at once. A request the page sends after that marks the point by
// which anything those timers started has reached the relay.
export async function runPageTimersFor(page, ms, apiBase) {
  await page.clock.runFor(ms);
  await page.evaluate(async (base) => {
    await fetch(`${base}/health`, { cache: "no-store" }).catch(() => {});
  }, apiBase);
}
