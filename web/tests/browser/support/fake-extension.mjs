// A stand-in for the browser extension: posts tab reports to the backend's
// POST /frontier/heartbeat as the extension's background worker does (JSON,
// no Origin, no local token). Loopback only.
export function fakeExtension(apiBase) {
  const reported = new Set();
  async function report(tab) {
    reported.add(tab.page_id);
    const res = await fetch(`${apiBase}/frontier/heartbeat`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(tab),
    });
    if (res.status !== 200) throw new Error(`heartbeat answered ${res.status}: ${await res.text()}`);
    return res.json();
  }
  // The extension's hand-off side: a tab long-polls for its request (by its
  // page id, or the nonce its URL carries) and reports the outcome once.
  async function post(path, body) {
    const res = await fetch(`${apiBase}${path}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
    return { status: res.status, body: await res.json() };
  }
  return {
    report,
    claim: (pageId, { nonce, waitMs = 5000 } = {}) => post("/frontier/handoff/claim", { page_id: pageId, nonce, wait_ms: waitMs }),
    result: (nonce, state, detail) => post("/frontier/handoff/result", { nonce, state, detail }),
    // Every tab this stand-in reported is closed again.
    async closeAll() {
      for (const id of reported) await report({ page_id: id, closed: true });
      reported.clear();
    },
  };
}

// A ChatGPT tab's report; `pressure` and `model` are the observation and
// model evidence, left out when not given.
export function chatTab(id, conversation, { focused = true, title = `Thread ${conversation}`, pressure, model } = {}) {
  const tab = {
    page_id: id,
    provider: "chatgpt",
    url: `https://chatgpt.com/c/${conversation}?temporary=secret-query#frag`,
    title,
    focused,
    visible: focused,
    last_activity_at: Date.now(),
  };
  if (pressure) tab.context_pressure = pressure;
  if (model) tab.model_evidence = model;
  return tab;
}

// A lower-bound size reading of gpt-5.3 (128k window) at `ratio`.
export function lowerBoundPressure(conversation, ratio) {
  return {
    confidence: "observed",
    provider: "openai",
    model: "gpt-5.3",
    conversation_id: conversation,
    estimated_tokens: Math.round(128_000 * ratio),
    size_evidence: { evidence_source: "dom_visible_lower_bound", evidence_confidence: "partial_lower_bound", visible_char_count: 40_000 },
  };
}
