// "Nothing happens while hidden" on the page's own clock instead of the
// wall clock: the page's fake clock (installed before it loads, so it
// otherwise runs in step with real time) fires every timer due within the
// span at once. A request the page sends after that marks the point by
// which anything those timers started has reached the relay.
// For a page's `beforeLoad`: the page runs on its fake clock from the start.
export const installPageClock = (page) => page.clock.install();

export async function runPageTimersFor(page, ms, apiBase) {
  await page.clock.runFor(ms);
  await page.evaluate(
    async ([base, mark]) => {
      await fetch(`${base}${mark}`, { cache: "no-store" }).catch(() => {});
    },
    [apiBase, PAGE_CLOCK_MARK],
  );
}

// The path of that marking request, which no page asks for on its own.
export const PAGE_CLOCK_MARK = "/health";
