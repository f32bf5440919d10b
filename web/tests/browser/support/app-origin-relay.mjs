// Pages under test are served from a local test server, not from the shell's
// app origin, so their requests to the backend are relayed as the shell's
// pages send them: the page's own headers, with the app origin the backend
// allows, and the answer handed back with CORS for the test server.
export const APP_ORIGIN = "vexa-app://localhost";

// `seen` receives {method, url (URL), path (path + query), headers, at} per request, and
// `answered: true` once its answer (or failure) went back to the page; `answers`
// stands in for GET endpoints by path + query.
export async function relayWithAppOrigin(page, { apiBase, pageOrigin, seen = [], answers = {} }) {
  await page.route(`${apiBase}/**`, async (route) => {
    const request = route.request();
    const url = new URL(request.url());
    const headers = await request.allHeaders();
    const entry = { method: request.method(), url, path: url.pathname + url.search, headers, at: Date.now() };
    seen.push(entry);
    const corsHeaders = { "access-control-allow-origin": pageOrigin };
    try {
      const fixed = answers[url.pathname + url.search];
      if (fixed && request.method() === "GET") {
        await route.fulfill({ status: 200, contentType: "application/json", headers: corsHeaders, body: JSON.stringify(fixed) });
        return;
      }
      const response = await route.fetch({ headers: { ...headers, origin: APP_ORIGIN } });
      await route.fulfill({ response, headers: { ...response.headers(), ...corsHeaders } });
    } catch (error) {
      // A request still in flight when the test closes its page.
      if (/disposed|closed/i.test(String(error))) return;
      // A stopped backend: the page sees the network failure it would see.
      if (/ECONNREFUSED|ECONNRESET/.test(String(error))) {
        await route.abort("connectionrefused").catch(() => {});
        return;
      }
      throw error;
    } finally {
      entry.answered = true;
    }
  });
  return seen;
}
