import { describe, expect, it } from "vitest";
import { buildOperationalReadout, type ReadoutArgs } from "../context-pressure/index";
import { buildContextPressureVisual, buildContextReadout, buildTrackingReadout, cleanPageTitle, compactCount, estimatePercent, readinessText } from "../index";

const NOW = 1_767_400_000_000;

const gauge = (page: Record<string, unknown> = {}, top: Record<string, unknown> = {}) => ({
  state: "SELECTED",
  posture: "HEALTHY",
  mode: "live",
  ...top,
  monitored_page: {
    provider: "chatgpt",
    url_host: "chatgpt.com",
    url_path_head: "/c/abc",
    conversation_id: "abc",
    selected_page_id: "p1",
    title_trunc: "Trip plan",
    identity_confidence: 1,
    signal_confidence: 1,
    updated_ts: NOW - 5000,
    ...page,
  },
});

// A lower-bound size estimate against the 128k window of gpt-5.3.
const lowerBound = (tokens: number) => ({
  confidence: "observed",
  provider: "openai",
  model: "gpt-5.3",
  conversation_id: "abc",
  estimated_tokens: tokens,
  size_evidence: { evidence_source: "dom_visible_lower_bound", evidence_confidence: "partial_lower_bound" },
});

const visual = (args: ReadoutArgs) => buildContextPressureVisual({ nowMs: NOW, tracking: gauge(), ...args });

describe("formats", () => {
  it.each([
    [950, "950"],
    [1_000, "1.0k"],
    [9_950, "9.9k"],
    [120_000, "120k"],
    [1_048_576, "1.0m"],
    [12_000_000, "12m"],
    [null, ""],
  ])("writes %s as %j", (value, text) => {
    expect(compactCount(value)).toBe(text);
  });

  it.each([
    [0.996, 99],
    [0.5, 50],
    [1.07, 107],
  ])("reads the estimate %s as %s percent, never a full window it has not reached", (ratio, percent) => {
    expect(estimatePercent(ratio)).toBe(percent);
  });

  it.each([
    ["HANDOFF_SOON", "HANDOFF SOON"],
    ["HANDOFF_NOW", "HANDOFF NOW"],
    ["WATCH", "WATCH"],
    ["OK", "OK"],
    ["nonsense", "UNKNOWN"],
  ])("names readiness %s as %s", (state, text) => {
    expect(readinessText(state)).toBe(text);
  });
});

describe("context pressure visual", () => {
  it("keeps the fields in their documented order", () => {
    const keys = Object.keys(visual({ pressure: lowerBound(79_360) }));
    expect(keys.slice(0, 6)).toEqual(["readiness_band", "readiness_label", "semantic_tone", "color_token", "ring_fill_ratio", "ring_fill_percent"]);
    expect(keys[keys.length - 1]).toBe("raw");
  });

  it("reads a lower-bound reading at 62% as HANDOFF SOON with a lower-bound label and note", () => {
    const v = visual({ pressure: lowerBound(79_360) });
    expect(v.readiness_band).toBe("HANDOFF_SOON");
    expect(v.evidence_quality_category).toBe("lower_bound_observed");
    expect(v.pressure_percent).toBe(62);
    expect(v.evidence_source_label).toBe("VISIBLE DOM LOWER BOUND");
    expect(v.qualifier_label).toBe("source-limited");
    expect(v.ring_fill_kind).toBe("lower_bound");
    expect(v.semantic_tone).toBe("warning");
    expect(v.reason_codes).toEqual(["lower_bound_observed", "partial_size_estimate", "handoff_soon"]);
    expect(v.tooltip_summary).toContain("Visible DOM lower-bound evidence; this is observed lower-bound evidence, not full conversation context usage.");
  });

  it("marks a reading past the published window as over the limit", () => {
    const v = visual({ pressure: lowerBound(136_960) });
    expect(v.pressure_percent).toBe(107);
    expect(v.over_limit).toBe(true);
    expect(v.over_limit_percent).toBe(7);
    expect(v.ring_fill_ratio).toBe(1);
    expect(v.tooltip_summary).toContain(
      "Estimated lower-bound pressure has reached 107% of the published 128k context window (about 7% past it). This is observed thread evidence against published metadata, not exact provider usage: the provider may compact, summarize or drop history rather than send all of it. Hand off now.",
    );
  });

  it("labels a band-only BUILDING reading by its band minimum", () => {
    const v = visual({ pressure: { confidence: "observed", band: "BUILDING", conversation_id: "abc" } });
    expect(v.evidence_source_label).toBe("WEB BAND 30%");
    expect(v.ring_fill_ratio).toBe(0.3);
    expect(v.readiness_band).toBe("WATCH");
  });

  it.each([
    ["an observed fill ratio", { confidence: "observed", observed_fill_ratio: 0.4, conversation_id: "abc" }, "OBS FILL 40%"],
    ["a dev override", { confidence: "observed", observed_fill_ratio: 0.4, dev_override: true, conversation_id: "abc" }, "DEV 40%"],
    ["a context lab fixture", { confidence: "observed", observed_fill_ratio: 0.4, context_lab_fixture: true }, "CONTEXT LAB FIXTURE"],
    ["only a known ceiling", { confidence: "standby", provider: "openai", model: "gpt-5.3", conversation_id: "abc" }, "CTX 128k META"],
    ["nothing", null, "PRESS UNKNOWN"],
  ])("labels the evidence of %s", (_what, pressure, label) => {
    expect(visual({ pressure }).evidence_source_label).toBe(label);
  });

  it("shows the pinned-missing badge without implying danger", () => {
    const v = visual({ pressure: null, tracking: gauge({ pinned: true }, { state: "PINNED_UNAVAILABLE" }) });
    expect(v.pinned_source_visible).toBe(true);
    expect(v.pinned_source_label).toBe("PIN MISSING");
    expect(v.pinned_source_tone).toBe("missing");
    expect(v.pinned_source_tooltip).toBe("Ghost is locked to a pinned source, but that monitored page is unavailable. This does not imply handoff danger.");
    expect(v.readiness_band).toBe("UNKNOWN");
  });

  it.each([
    [null, ". This does not imply"],
    [60, "; the pin is about to be released. This"],
    [1_800, "; the pin is released after about 30m unseen. This"],
    [9_000, "; the pin is released after about 3h unseen. This"],
  ])("says when a remembered pin is released (%s s left)", (seconds, tail) => {
    const tracking = gauge({ pinned: true, pin_remembered: true, pin_expires_in_seconds: seconds }, { state: "PINNED_UNAVAILABLE" });
    expect(visual({ tracking }).pinned_source_tooltip).toContain(`Ghost reconnects when the same thread reports again${tail}`);
  });

  it("accepts a readout built elsewhere", () => {
    const operational = buildOperationalReadout({ pressure: lowerBound(79_360), tracking: gauge(), nowMs: NOW });
    expect(buildContextPressureVisual({ operational }).readiness_band).toBe("HANDOFF_SOON");
  });
});

describe("tracking readout", () => {
  it("reads a missing gauge as unavailable with the sync error as reason", () => {
    const t = buildTrackingReadout({ contextGauge: null, contextGaugeSyncError: "background status 503", appMode: "Showcase" });
    expect(t).toMatchObject({
      state: "UNAVAILABLE",
      posture: "UNKNOWN",
      provider: "UNAVAILABLE",
      confidence: "UNKNOWN",
      prefix: "UNAVAILABLE",
      mode: "showcase",
      reason: "background status 503",
    });
  });

  it.each([
    [{ state: "PERSISTED" }, {}, "REMEMBERED"],
    [{ state: "AMBIGUOUS" }, {}, "AMBIG"],
    [{}, { stale: true }, "STALE"],
    [{}, { pinned: true }, "PINNED"],
    [{ state: "PINNED_STALE" }, {}, "PIN STALE"],
    [{}, {}, ""],
  ])("prefixes a page %j %j with %j", (top, page, prefix) => {
    expect(buildTrackingReadout({ contextGauge: gauge(page, top) }).prefix).toBe(prefix);
  });

  it("counts a stale candidate standing for the page as stale", () => {
    const g = { ...gauge(), candidates: [{ page_id: "p1", stale: true }] };
    expect(buildTrackingReadout({ contextGauge: g }).stale).toBe(true);
  });

  it.each([
    [1, 0.8, "FULL"],
    [1, 0.5, "PARTIAL"],
    [0.3, 1, "UNKNOWN"],
    [undefined, 1, "UNKNOWN"],
  ])("names identity %s and signal %s confidence %s", (identity, signal, word) => {
    expect(buildTrackingReadout({ contextGauge: gauge({ identity_confidence: identity, signal_confidence: signal }) }).confidence).toBe(word);
  });
});

describe("context readout lines", () => {
  const read = (pressure: unknown, page: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) =>
    buildContextReadout({ contextGauge: gauge(page), appMode: "live", ...extra }, { pressure, nowMs: NOW });

  it("shows a lower bound past the window with its suffix", () => {
    expect(read(lowerBound(136_960)).lines.ctxPage.display).toBe("≥107% observed · ~7% past published window");
    expect(read(lowerBound(128_000)).lines.ctxPage.display).toBe("≥100% observed · at published window");
  });

  it("shows a thread floor without a ratio as tokens already observed", () => {
    const floor = {
      identity_key: "openai|chatgpt.com|conversation|abc",
      floor_ratio: null,
      floor_tokens: 120_000,
      floor_ceiling_tokens: null,
      floor_source: "accepted_history",
      floor_observed_at_ms: NOW - 60_000,
      first_observed_at_ms: NOW - 60_000,
      last_observed_at_ms: NOW - 60_000,
      last_fresh_ratio: null,
      sample_count: 1,
      provider: "openai",
      model: "",
      branch_epoch: 0,
    };
    const r = buildContextReadout({ contextGauge: gauge(), appMode: "live" }, { pressure: null, contextFloor: floor, nowMs: NOW });
    expect(r.lines.ctxPage.display).toBe("≥120k tokens observed · stale");
    expect(r.visual.tooltip_summary).toContain("at least 120k tokens were already observed");
  });

  it("shows a remembered reading of 0.996 as 99%, never 100%", () => {
    const memory = {
      pressure_ratio: 0.996,
      visual_ratio: 0.996,
      band: "" as const,
      readiness_state: "HANDOFF_NOW" as const,
      source: "frontier_observed_fill_ratio",
      confidence: "observed",
      timestamp_ms: NOW - 1000,
      provider: "openai",
      model: "",
      context_ceiling_tokens: null,
      ceiling_source_confidence: "unknown",
      observed_tokens: null,
      estimated_observed_tokens: null,
      evidence_state: "fresh",
      evidence_age_seconds: 3,
      identity: buildOperationalReadout({ tracking: gauge(), nowMs: NOW }).page_identity,
    };
    const r = buildContextReadout({ contextGauge: gauge(), appMode: "live" }, { pressure: null, pressureMemory: memory, nowMs: NOW });
    expect(r.lines.ctxPage.display).toBe("~99% remembered");
  });

  it("shows a band-only reading by its band", () => {
    expect(read({ confidence: "observed", band: "BUILDING", conversation_id: "abc" }).lines.ctxPage.display).toBe("BUILDING band");
  });

  it.each([
    [
      "a long ChatGPT id",
      { conversation_id: "0123456789abcdef0123456789abcdef01234567", url_path_head: "/c/0123456789abcdef0123456789abcdef01234567" },
      "Trip plan · /c/01234567…01234567",
    ],
    ["no title", { title_trunc: "" }, "chatgpt.com/c/abc"],
    ["a provider-named title", { title_trunc: "ChatGPT - Trip plan" }, "Trip plan · /c/abc"],
    ["a bare /c path", { url_path_head: "/c/", title_trunc: "" }, "chatgpt.com/c/abc"],
  ])("writes the PAGE line for %s", (_what, page, display) => {
    expect(read(null, page).lines.ctxState.display).toBe(display);
  });

  it("reads a pinned page that is unavailable", () => {
    const r = buildContextReadout({ contextGauge: gauge({ pinned: true }, { state: "PINNED_UNAVAILABLE" }), appMode: "live" }, { pressure: null, nowMs: NOW });
    expect(r.lines.ctxState.display).toBe("Pinned page unavailable");
    expect(r.lines.ctxPressure.display).toBe("LIVE · ChatGPT · PIN");
    expect(r.lines.ctxTitle.title).toBe("Recommendation: UNKNOWN\nWhy: Pinned page is unavailable; Ghost will not switch pages silently.");
  });

  it.each([
    ["fresh", {}, "Fresh 5s · High"],
    ["stale", { stale: true }, "Stale 5s · Low"],
    ["no update time", { updated_ts: undefined }, "Unavailable"],
  ])("writes the EVIDENCE line of a %s page", (_what, page, display) => {
    expect(read(null, page).lines.ctxAge.display).toBe(display);
  });

  it("adds the runtime line of the diagnostics to the details", () => {
    const r = read(null, {}, { frontierRuntimeDiagnostics: { runtime_reasons: ["ambiguous_page_selection"] } });
    expect(r.details.split("\n")).toContain("Runtime: PAGE AMBIGUOUS");
    expect(r.details.split("\n")[0]).toBe("CONTEXT DETAILS");
  });

  it("keeps the record's keys in order", () => {
    expect(Object.keys(read(null))).toEqual(["version", "repeated_context_label_allowed", "readout", "visual", "details", "lines"]);
    expect(Object.keys(read(null).lines)).toEqual(["ctxPressure", "ctxState", "ctxPage", "ctxTitle", "ctxAge"]);
  });

  it.each([
    ["Trip plan | Claude", "claude", "Trip plan"],
    ["Gemini: notes", "unknown", "notes"],
    ["My ChatGPT notes", "chatgpt", "My ChatGPT notes"],
  ])("cleans the title %j of provider %s", (title, provider, cleaned) => {
    expect(cleanPageTitle(title, provider)).toBe(cleaned);
  });
});
