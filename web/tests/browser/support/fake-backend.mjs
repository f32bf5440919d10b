// Answers the detached pages' live poll from a table of bodies, through the
// browser's request routing: no real backend, loopback addresses only.
export const FAKE_API_BASE = "http://127.0.0.1:9";

export async function routeFakeBackend(page, bodies) {
  await page.addInitScript((base) => {
    window.__VEXA_API_BASE = base;
  }, FAKE_API_BASE);
  await page.route(`${FAKE_API_BASE}/**`, async (route) => {
    const url = new URL(route.request().url());
    const key = `${url.pathname}${url.searchParams.get("source") ? `?source=${url.searchParams.get("source")}` : ""}`;
    const cors = { "access-control-allow-origin": "*", "access-control-allow-headers": "*" };
    if (route.request().method() === "OPTIONS") return route.fulfill({ status: 204, headers: cors });
    const body = bodies[key] ?? bodies[url.pathname];
    if (body === undefined) return route.fulfill({ status: 404, headers: cors, body: "{}" });
    return route.fulfill({ status: 200, headers: { ...cors, "content-type": "application/json" }, body: JSON.stringify(body) });
  });
}
