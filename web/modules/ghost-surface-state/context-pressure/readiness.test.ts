import { describe, expect, it } from "vitest";
import {
  buildContextGaugeReading,
  buildOperationalReadout,
  collectSizeEvidence,
  lookupPublishedCeiling,
  normalizeContextPressure,
  pressureFromStatus,
  readinessOfRatio,
  resolveHandoffThresholds,
} from "./index";

const balanced = resolveHandoffThresholds("balanced").values;
const tracked = (conversation = "abc") => ({
  state: "SELECTED",
  posture: "HEALTHY",
  monitored_page: { provider: "chatgpt", url_host: "chatgpt.com", url_path_head: `/c/${conversation}`, selected_page_id: "p1" },
});

describe("thresholds", () => {
  it.each([
    [0.795, "HANDOFF_NOW"],
    [0.794, "HANDOFF_SOON"],
    [0.6, "HANDOFF_SOON"],
    [0.345, "WATCH"],
    [0.344, "OK"],
    [0, "OK"],
    [1.4, "HANDOFF_NOW"],
    [null, "UNKNOWN"],
  ])("reads ratio %s as %s under the balanced profile", (ratio, state) => {
    expect(readinessOfRatio(ratio, balanced)).toBe(state);
  });

  it.each([
    ["aggressive", undefined, "aggressive", { watch: 0.2, handoffSoon: 0.35, handoffNow: 0.5 }],
    [" Context_Dumpster ", undefined, "context_dumpster", { watch: 0.55, handoffSoon: 0.75, handoffNow: 0.9 }],
    ["custom", { watch: 0.1, HANDOFF_SOON: "0.2", handoffNow: 0.3 }, "custom", { watch: 0.1, handoffSoon: 0.2, handoffNow: 0.3 }],
    ["custom", { watch: 0.1, handoffSoon: 0.2 }, "balanced", { watch: 0.35, handoffSoon: 0.6, handoffNow: 0.8 }],
    ["custom", { watch: 5, handoffSoon: -1, handoffNow: 0.9 }, "custom", { watch: 1, handoffSoon: 0, handoffNow: 0.9 }],
    ["reckless", undefined, "balanced", { watch: 0.35, handoffSoon: 0.6, handoffNow: 0.8 }],
    [undefined, undefined, "balanced", { watch: 0.35, handoffSoon: 0.6, handoffNow: 0.8 }],
  ])("resolves profile %j with %j to %s", (profile, custom, name, values) => {
    expect(resolveHandoffThresholds(profile, custom)).toEqual({ profile: name, values });
  });

  it("applies the caller's profile to the verdict", () => {
    const pressure = { confidence: "observed", observedFillRatio: 0.5 };
    expect(buildOperationalReadout({ pressure, thresholdProfile: "aggressive" }).state).toBe("HANDOFF_NOW");
    expect(buildOperationalReadout({ pressure, thresholdProfile: "context_dumpster" }).state).toBe("OK");
  });
});

describe("confidence and bands", () => {
  it.each([
    // confidence, band, state, visual ratio, visual source
    ["observed", "CONSIDER", "HANDOFF_SOON", 0.55, "band_derived_minimum"],
    ["observed", "HANDOFF", "HANDOFF_NOW", 0.8, "band_derived_minimum"],
    ["observed", "building", "WATCH", 0.3, "band_derived_minimum"],
    ["observed", "CLEAR", "UNKNOWN", null, null],
    ["partial", "CLEAR", "OK", null, null],
    ["partial", "", "WATCH", null, null],
    ["standby", "HANDOFF", "UNKNOWN", null, null],
    ["unknown", "HANDOFF", "UNKNOWN", null, null],
    ["bogus", "CONSIDER", "UNKNOWN", null, null],
  ])("confidence %s with band %j reads %s", (confidence, band, state, visual, source) => {
    const reading = buildContextGaugeReading({ pressure: { confidence, band } });
    expect(reading.state).toBe(state);
    expect(reading.ratio).toBe(visual);
    expect(reading.visual_ratio_source).toBe(source);
    expect(reading.dimmed).toBe(visual === null || state === "UNKNOWN");
  });

  it("takes the state field when confidence is absent", () => {
    expect(normalizeContextPressure({ state: " Partial " }).confidence).toBe("partial");
  });

  it("never yields a pressure signal on standby, even with a fill ratio", () => {
    const signal = normalizeContextPressure({ confidence: "standby", observedFillRatio: 0.9 });
    expect(signal.hasPressureSignal).toBe(false);
    expect(buildOperationalReadout({ pressure: { confidence: "standby", observedFillRatio: 0.9 } }).state).toBe("UNKNOWN");
  });

  it("treats a stale observation as unavailable, not as zero", () => {
    const readout = buildOperationalReadout({ pressure: { confidence: "observed", observedFillRatio: 0.7, stale: true } });
    expect(readout.state).toBe("UNKNOWN");
    expect(readout.reason).toBe("Zodovira context pressure is stale or unavailable.");
  });

  it("reads without an observation as UNKNOWN with no gauge ratio", () => {
    const reading = buildContextGaugeReading({});
    expect(reading).toMatchObject({ state: "UNKNOWN", ratio: null, dimmed: true, pulse: "", hasPressureSignal: false });
    expect(reading.reason).toBe("Zodovira context pressure is stale or unavailable.");
  });

  it("pulses and shows danger only at HANDOFF_NOW", () => {
    const now = buildContextGaugeReading({ pressure: { confidence: "observed", observed_fill_ratio: "0.85" } });
    expect(now).toMatchObject({ state: "HANDOFF_NOW", label: "HANDOFF NOW", pulse: "pulse", danger_visible: true, handoffVisible: true, ratio: 0.85 });
    const soon = buildContextGaugeReading({ pressure: { confidence: "observed", observedFillRatio: 0.65 } });
    expect(soon).toMatchObject({ label: "HANDOFF SOON", pulse: "", danger_visible: false, handoff_visible: true });
  });
});

describe("size evidence", () => {
  it("lets the word estimate beat the character estimate", () => {
    const size = collectSizeEvidence({ visibleCharCount: 40000, visibleWordCount: 12000 }, null);
    expect(size).toMatchObject({
      estimatedObservedTokens: 15600,
      confidence: "estimated_from_word_count",
      source: "visibleWordCount",
      exactObservedTokens: null,
    });
  });

  it.each([
    [{ observedTokens: 5000 }, 5000, "explicit_or_rough_token_count"],
    [{ estimated_tokens: 5000 }, null, "explicit_or_rough_token_count"],
    [{ tokens: 5000, evidence_source: "history-partial estimate" }, null, "explicit_or_rough_token_count"],
    [{ size_evidence: { dev_override_tokens: 5000 } }, 5000, "dev_override"],
  ])("marks %j as exact %s with confidence %s", (obs, exact, confidence) => {
    expect(collectSizeEvidence(obs, null)).toMatchObject({ estimatedObservedTokens: 5000, exactObservedTokens: exact, confidence });
  });

  it("skips word and character counts once the history is counted", () => {
    const size = collectSizeEvidence({ visibleWordCount: 90000, size_evidence: { accepted_estimated_tokens: 1, tokens: 100 } }, 1000);
    expect(size).toMatchObject({ estimatedObservedTokens: 100, source: "size_evidence.tokens", ratio: 0.1, accepted_history_aware: true });
  });

  it.each([
    ["observed", 250000, "HANDOFF_SOON"],
    ["observed", 150000, "UNKNOWN"],
    ["partial", 150000, "WATCH"],
  ])("with confidence %s and %d tokens of unknown ceiling reads %s", (confidence, tokens, state) => {
    const readout = buildOperationalReadout({ pressure: { confidence, observed_tokens: tokens, provider: "acme", model: "x" } });
    expect(readout.state).toBe(state);
    expect(readout.pressure_ratio).toBeNull();
    if (confidence === "observed") expect(readout.evidence_confidence).toBe("partial_unknown_ceiling");
  });

  it("divides by the reported ceiling before the published one", () => {
    const reported = normalizeContextPressure({ confidence: "observed", provider: "openai", model: "gpt-5.3", tokens: 64000, ctx: 80000 });
    expect(reported).toMatchObject({ contextCeilingTokens: 80000, pressureRatio: 0.8, ceilingSourceConfidence: "frontier_reported_context_limit" });
    const published = normalizeContextPressure({ confidence: "observed", provider: "chatgpt", model: "gpt-5.3", tokens: 64000 });
    expect(published).toMatchObject({ contextCeilingTokens: 128000, pressureRatio: 0.5, ceilingSourceConfidence: "official_model_metadata" });
  });

  it.each([
    ["openai", "gpt-5.3", 128000, true],
    ["ChatGPT", "openai/GPT-5.3 Chat", 128000, true],
    ["claude", "claude-opus-4.7", 1000000, true],
    ["gemini", "models/gemini-3.1-pro-preview", 1048576, true],
    ["openai", "gpt-4o", null, false],
  ])("looks up %s %s as a ceiling of %s", (provider, model, ceiling, matched) => {
    expect(lookupPublishedCeiling(provider, model)).toMatchObject({ context_ceiling_tokens: ceiling, matched });
  });

  it("prefers the fill ratio unless the size estimate ranks higher", () => {
    const sizeWins = normalizeContextPressure({ confidence: "observed", observedFillRatio: 0.4, tokens: 110000, ctx: 128000 });
    expect(sizeWins.chosenEvidence).toMatchObject({ ratioSource: "size_evidence_ratio", state: "HANDOFF_NOW" });
    const fillWins = normalizeContextPressure({ confidence: "observed", observedFillRatio: 0.4, tokens: 1000, ctx: 128000 });
    expect(fillWins.chosenEvidence).toMatchObject({ ratioSource: "observed_fill_ratio", source: "frontier_observed_fill_ratio" });
  });

  it.each([
    [{ evidence_source: "remembered_numeric_lower_bound" }, "remembered_numeric_lower_bound", "remembered_partial_lower_bound"],
    [{ ledger_evidence: { source: "remembered_numeric_lower_bound", confidence: "ledger" } }, "remembered_numeric_lower_bound", "ledger"],
    [{ dev_override: true }, "dev_override", "dev_override"],
    [{ context_lab_fixture: true }, "context_lab_fixture", "dev_fixture"],
  ])("relabels the chosen evidence of %j", (extra, source, confidence) => {
    const signal = normalizeContextPressure({ confidence: "observed", observedFillRatio: 0.5, ...extra });
    expect(signal.chosenEvidence).toMatchObject({ source, confidence });
  });
});

describe("identity", () => {
  it("ignores an observation of another conversation", () => {
    const readout = buildOperationalReadout({
      pressure: { confidence: "observed", observedFillRatio: 0.9, conversationId: "other" },
      tracking: tracked("abc"),
    });
    expect(readout).toMatchObject({ state: "UNKNOWN", visual_ratio: null, hasPressureSignal: false });
    expect(readout.reason).toBe("Zodovira context pressure belongs to a different monitored page identity.");
    expect(readout.page_identity.conversation_id).toBe("abc");
  });

  it("treats a pinned page gone missing as a mismatch", () => {
    const readout = buildOperationalReadout({
      pressure: { confidence: "observed", observedFillRatio: 0.9, conversationId: "abc" },
      tracking: { state: "PINNED_UNAVAILABLE", monitored_page: { provider: "openai", url_host: "chatgpt.com" } },
    });
    expect(readout.state).toBe("UNKNOWN");
    expect(readout.trackingDegraded).toBe(true);
  });

  it("lets a context-lab fixture through whatever the page", () => {
    const readout = buildOperationalReadout({
      pressure: { confidence: "dev_fixture", observedFillRatio: 0.9, conversationId: "other", context_lab_fixture: true },
      tracking: tracked("abc"),
    });
    expect(readout.state).toBe("HANDOFF_NOW");
  });

  it("builds the page identity from the first present target", () => {
    const byPath = buildOperationalReadout({ tracking: { monitored_page: { provider: "claude", host: "claude.ai", path: "/new" } } });
    expect(byPath.page_identity).toMatchObject({ key: "anthropic|claude.ai|path|/new", target_type: "path", has_identity: true });
    const none = buildOperationalReadout({ tracking: { state: "bogus" } });
    expect(none.page_identity).toMatchObject({ key: "", target_type: "unknown", has_identity: false });
    expect(none.trackingState).toBe("UNAVAILABLE");
    expect(none.trackingPosture).toBe("UNKNOWN");
  });

  it.each([
    [{ active: true, targetIdentity: "openai|chatgpt.com|conversation|abc" }, "SELECTED", true, false, "PINNED"],
    [{ active: true, target_identity: { key: "openai|chatgpt.com|conversation|zzz" } }, "SELECTED", false, true, null],
    [null, "PINNED_STALE", false, false, null],
  ])("reads pin %j under %s", (pin, state, active, away, label) => {
    const tracking = { ...tracked("abc"), state };
    const readout = buildOperationalReadout({ tracking, pin });
    expect(readout).toMatchObject({ pinned_active: active, pinned_away: away, pin_label: label });
    expect(readout.pinned_away_behavior).toBe(away ? "do_not_silently_switch" : "none");
  });
});

describe("page data", () => {
  it("falls back to the active chat model for provider and model", () => {
    expect(pressureFromStatus({ frontierActiveModel: { status: "active", provider: "openai", model: "gpt-5.3" } })).toEqual({
      provider: "openai",
      model: "gpt-5.3",
    });
    expect(pressureFromStatus({ frontierActiveModel: { status: "detecting", provider: "openai" } })).toBeNull();
    expect(
      pressureFromStatus({
        frontierContextPressure: { band: "CLEAR", model: null },
        frontierActiveModel: { status: "active", provider: "openai", model: "m" },
      }),
    ).toEqual({
      band: "CLEAR",
      provider: "openai",
      model: "m",
    });
  });
});
