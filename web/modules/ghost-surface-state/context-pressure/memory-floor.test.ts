import { describe, expect, it } from "vitest";
import {
  buildContextGaugeReading,
  buildOperationalReadout,
  captureMonitoredPage,
  captureSamePageMemory,
  isPinnedSnapshotCurrent,
  lookupThreadFloor,
  normalizeThreadFloorStore,
  proposeThreadFloor,
  resolveContextGauge,
  updateThreadFloorStore,
  type ThreadContextFloor,
} from "./index";

const NOW = 1_800_000_000_000;
const KEY = "openai|chatgpt.com|conversation|abc";
const tracking = {
  state: "SELECTED",
  posture: "HEALTHY",
  monitored_page: { provider: "chatgpt", url_host: "ChatGPT.com", url_path_head: "/c/ABC", identity_confidence: 0.9, signal_confidence: 0.8 },
};
const fill = (ratio: number, extra: Record<string, unknown> = {}) => ({ confidence: "observed", observedFillRatio: ratio, conversationId: "abc", ...extra });

function floor(ratio: number | null, extra: Partial<ThreadContextFloor> = {}): ThreadContextFloor {
  return {
    floor_ratio: ratio,
    floor_tokens: null,
    floor_ceiling_tokens: null,
    floor_source: "accepted_observed_fill_ratio",
    floor_observed_at_ms: NOW - 10_000,
    first_observed_at_ms: NOW - 10_000,
    last_observed_at_ms: NOW - 10_000,
    last_fresh_ratio: ratio,
    sample_count: 1,
    provider: "chatgpt",
    model: "",
    branch_epoch: 0,
    identity_key: KEY,
    ...extra,
  };
}

describe("thread floor in the readout", () => {
  it("keeps the remembered floor when the fresh ratio reads lower", () => {
    const readout = buildOperationalReadout({ pressure: fill(0.4), tracking, contextFloor: floor(0.7), nowMs: NOW });
    expect(readout).toMatchObject({
      floor_applied: true,
      floor_ratio: 0.7,
      fresh_pressure_ratio: 0.4,
      visual_ratio: 0.7,
      visual_ratio_source: "remembered_thread_floor",
      state: "HANDOFF_SOON",
      evidence_source: "remembered_thread_floor",
      evidence_confidence: "remembered_lower_bound",
      evidence_state: "remembered",
      evidence_age_seconds: 10,
    });
    expect(readout.reason).toBe("The visible conversation now reads lower than this thread already showed; the remembered lower bound holds.");
  });

  it.each([
    [0.703, false, 0.703],
    [0.9, false, 0.9],
  ])("uses a fresh ratio of %s that the floor does not beat by more than the margin", (ratio, applied, visual) => {
    const readout = buildOperationalReadout({ pressure: fill(ratio), tracking, contextFloor: floor(0.7), nowMs: NOW });
    expect(readout.floor_applied).toBe(applied);
    expect(readout.visual_ratio).toBe(visual);
  });

  it("shows the floor when fresh pressure is unavailable", () => {
    const readout = buildOperationalReadout({ pressure: fill(0.1, { stale: true }), tracking, contextFloor: floor(0.5), nowMs: NOW });
    expect(readout).toMatchObject({ floor_applied: true, state: "WATCH", hasPressureSignal: true, pressure_ratio: 0.1, visual_ratio: 0.5 });
    expect(readout.reason).toBe("Fresh Zodovira pressure is unavailable; showing the remembered lower bound already observed on this thread.");
  });

  it("rescales a token floor to a changed ceiling", () => {
    const readout = buildOperationalReadout({
      pressure: { confidence: "observed", conversationId: "abc", tokens: 10, ctx: 100000, stale: true },
      tracking,
      contextFloor: floor(0.9, { floor_tokens: 50000, floor_ceiling_tokens: 1000000 }),
      nowMs: NOW,
    });
    expect(readout.floor_ratio).toBe(0.5);
  });

  it("ignores a floor of another thread", () => {
    const readout = buildOperationalReadout({
      pressure: fill(0.4),
      tracking,
      contextFloor: floor(0.7, { identity_key: "openai|chatgpt.com|conversation|zzz" }),
      nowMs: NOW,
    });
    expect(readout.floor_applied).toBe(false);
    expect(readout.visual_ratio).toBe(0.4);
  });

  it("drops a reading that predates a branch edit and shows the floor instead", () => {
    const readout = buildOperationalReadout({
      pressure: fill(0.95, { size_evidence: { branch_epoch: 1 } }),
      tracking,
      contextFloor: floor(0.3, { branch_epoch: 2 }),
      nowMs: NOW,
    });
    expect(readout).toMatchObject({ floor_applied: true, visual_ratio: 0.3, state: "OK" });
  });

  it("keeps the floor of the tracked page when the observation belongs to another page", () => {
    const readout = buildOperationalReadout({ pressure: fill(0.2, { conversationId: "other" }), tracking, contextFloor: floor(0.65), nowMs: NOW });
    expect(readout).toMatchObject({ floor_applied: true, visual_ratio: 0.65, state: "HANDOFF_SOON" });
  });
});

describe("thread floor store", () => {
  const candidateAt = (ratio: number, at: number, extra: Record<string, unknown> = {}) => proposeThreadFloor(fill(ratio, extra), tracking, at);

  it.each([
    ["a fixture", fill(0.5, { context_lab_fixture: true })],
    ["a dev override", fill(0.5, { dev_override: true })],
    ["a stale reading", fill(0.5, { stale: true })],
    ["another conversation", fill(0.5, { conversationId: "zzz" })],
    ["remembered evidence", fill(0.5, { evidence_state: "remembered" })],
    ["exported evidence", fill(0.5, { evidence_state: "export_backed" })],
    ["a remembered lower bound", fill(0.5, { evidence_source: "remembered_numeric_lower_bound" })],
    ["a visible-text estimate", { confidence: "observed", conversationId: "abc", visibleWordCount: 50000, ctx: 128000 }],
    ["an untrusted reading", { confidence: "unknown", conversationId: "abc", observedFillRatio: 0.5 }],
  ])("proposes no floor from %s", (_name, pressure) => {
    expect(proposeThreadFloor(pressure, tracking, NOW)).toBeNull();
  });

  it("proposes a floor from a history-aware size estimate", () => {
    const candidate = proposeThreadFloor(
      { confidence: "observed", conversationId: "abc", ctx: 100000, size_evidence: { accepted_estimated_tokens: 40000, tokens: 40000, branch_epoch: 3 } },
      tracking,
      NOW,
    );
    expect(candidate).toMatchObject({ identity_key: KEY, ratio: 0.4, tokens: 40000, branch_epoch: 3, source: "accepted_history_size_estimate" });
  });

  it("raises the floor only past the margin, and keeps one per thread", () => {
    let store = updateThreadFloorStore(null, candidateAt(0.7, NOW), "live", NOW);
    expect(lookupThreadFloor(store, tracking, "live", NOW)).toMatchObject({ floor_ratio: 0.7, sample_count: 1, identity_key: KEY });

    const same = updateThreadFloorStore(store, candidateAt(0.703, NOW + 1000), "live", NOW + 1000);
    expect(same).toBe(store);

    store = updateThreadFloorStore(store, candidateAt(0.706, NOW + 2000), "live", NOW + 2000);
    expect(lookupThreadFloor(store, tracking, "live", NOW + 2000)).toMatchObject({ floor_ratio: 0.706, sample_count: 2, floor_observed_at_ms: NOW + 2000 });

    // A lower sample after a minute still counts as a sample but keeps the floor.
    store = updateThreadFloorStore(store, candidateAt(0.2, NOW + 70_000), "live", NOW + 70_000);
    expect(lookupThreadFloor(store, tracking, "live", NOW + 70_000)).toMatchObject({
      floor_ratio: 0.706,
      last_fresh_ratio: 0.2,
      sample_count: 3,
      floor_observed_at_ms: NOW + 2000,
    });
  });

  it("follows branches: older ones change nothing, newer ones start over", () => {
    const base = updateThreadFloorStore(null, candidateAt(0.6, NOW, { size_evidence: { branch_epoch: 2 } }), "live", NOW);
    expect(updateThreadFloorStore(base, candidateAt(0.9, NOW + 90_000, { size_evidence: { branch_epoch: 1 } }), "live", NOW + 90_000)).toBe(base);
    const newer = updateThreadFloorStore(base, candidateAt(0.1, NOW + 90_000, { size_evidence: { branch_epoch: 3 } }), "live", NOW + 90_000);
    expect(lookupThreadFloor(newer, tracking, "live", NOW + 90_000)).toMatchObject({ floor_ratio: 0.1, branch_epoch: 3, sample_count: 1 });
  });

  it("keeps floors per app mode", () => {
    const store = updateThreadFloorStore(null, candidateAt(0.9, NOW), "showcase", NOW);
    expect(lookupThreadFloor(store, tracking, "live", NOW)).toBeNull();
    expect(lookupThreadFloor(store, tracking, "showcase", NOW)).not.toBeNull();
  });

  it("normalises: invalid entries, 14-day age and the 60-entry limit", () => {
    const day = 86_400_000;
    const entries: Record<string, unknown> = {
      valid: { last_observed_at_ms: NOW - 13 * day, floor_ratio: "0.4" },
      expired: { last_observed_at_ms: NOW - 15 * day, floor_ratio: 0.4 },
      noFloor: { last_observed_at_ms: NOW, floor_ratio: null, floor_tokens: 0 },
      noTime: { floor_ratio: 0.4 },
    };
    for (let i = 0; i < 70; i += 1) entries[`n${i}`] = { last_observed_at_ms: NOW - i, floor_tokens: 100 };
    const store = normalizeThreadFloorStore({ version: 1, modes: { live: entries, sandbox: "junk" } }, NOW);
    const keys = Object.keys(store.modes.live);
    expect(keys).toHaveLength(60);
    expect(keys).not.toContain("valid");
    expect(keys[0]).toBe("n0");
    expect(store.modes.live.n0).toMatchObject({ floor_source: "accepted_history", first_observed_at_ms: NOW, floor_observed_at_ms: NOW, branch_epoch: 0 });
    expect(store.modes.sandbox).toEqual({});
    expect(normalizeThreadFloorStore("garbage", NOW)).toEqual({ version: 1, modes: { live: {}, showcase: {}, sandbox: {} } });
  });
});

describe("same-page memory", () => {
  const fresh = buildOperationalReadout({ pressure: fill(0.65), tracking, nowMs: NOW });
  const memory = captureSamePageMemory(fresh, NOW)!;

  it("captures a readout with an identity and a signal", () => {
    expect(memory).toMatchObject({ readiness_state: "HANDOFF_SOON", visual_ratio: 0.65, timestamp_ms: NOW });
    expect(captureSamePageMemory(buildOperationalReadout({ pressure: { confidence: "observed", observedFillRatio: 0.65 } }), NOW)).toBeNull();
    expect(captureSamePageMemory(buildOperationalReadout({ tracking }), NOW)).toBeNull();
  });

  it.each([
    ["within the TTL", NOW + 1_800_000, {}, true],
    ["past the TTL", NOW + 1_800_001, {}, false],
    ["past a shorter TTL", NOW + 60_001, { pressureMemoryTtlMs: 60_000 }, false],
  ])("serves the same page %s", (_name, now, extra, used) => {
    const reading = buildContextGaugeReading({ pressure: fill(0.65, { stale: true }), tracking, pressureMemory: memory, nowMs: now, ...extra });
    if (used) {
      expect(reading).toMatchObject({
        state: "HANDOFF_SOON",
        ratio: 0.65,
        visual_ratio_source: "remembered_same_page_pressure",
        visual_subdued: true,
        dimmed: true,
        evidence_state: "remembered",
      });
      expect(reading.reason).toBe("Using remembered same-page context pressure; fresh Zodovira pressure is unavailable.");
    } else {
      expect(reading.state).toBe("UNKNOWN");
    }
  });

  it("never serves another page", () => {
    const other = { ...tracking, monitored_page: { ...tracking.monitored_page, url_path_head: "/c/zzz" } };
    expect(buildOperationalReadout({ tracking: other, pressureMemory: memory, nowMs: NOW }).state).toBe("UNKNOWN");
  });
});

describe("remembered monitored page", () => {
  const entry = captureMonitoredPage({ ...tracking, mode: "live" }, NOW)!;

  it("remembers only a trusted page", () => {
    expect(entry.identity_key).toBe("openai|ChatGPT.com|path|/c/ABC");
    expect(captureMonitoredPage({ ...tracking, state: "AMBIGUOUS" }, NOW)).toBeNull();
    expect(captureMonitoredPage({ ...tracking, monitored_page: { ...tracking.monitored_page, signal_confidence: 0.39 } }, NOW)).toBeNull();
    expect(captureMonitoredPage({ ...tracking, stale: true }, NOW)).toBeNull();
  });

  it.each([
    ["a trusted current gauge", tracking, entry, "live", NOW, "current"],
    ["no memory", { state: "UNAVAILABLE" }, null, "live", NOW, "current_untrusted"],
    ["nothing at all", null, null, "live", NOW, "unavailable"],
    ["another mode", { state: "UNAVAILABLE" }, entry, "sandbox", NOW, "current_mode_mismatch"],
    ["an old memory", { state: "UNAVAILABLE" }, entry, "live", NOW + 45_001, "current_memory_expired"],
    ["a memory from the future", { state: "UNAVAILABLE" }, entry, "live", NOW - 1, "current_memory_expired"],
    [
      "another page",
      { state: "AMBIGUOUS", monitored_page: { provider: "openai", url_host: "chatgpt.com", path: "/c/zzz" } },
      entry,
      "live",
      NOW,
      "current_transition",
    ],
    ["a missing pinned page", { state: "PINNED_UNAVAILABLE" }, entry, "live", NOW, "current_pinned_unavailable"],
    ["a gap in the status", { state: "UNAVAILABLE" }, entry, "live", NOW + 12_500, "remembered_stale"],
  ])("resolves %s as %s", (_name, gauge, memoryEntry, mode, now, source) => {
    expect(resolveContextGauge(gauge, memoryEntry, mode, now).source).toBe(source);
  });

  it("marks the remembered gauge stale and doubtful", () => {
    const { contextGauge, remembered } = resolveContextGauge(null, entry, "live", NOW + 12_500);
    const page = contextGauge!.monitored_page as Record<string, unknown>;
    expect(remembered).toBe(true);
    expect(contextGauge).toMatchObject({ remembered: true, remembered_age_seconds: 12, stale_age_seconds: 12, mode: "live" });
    expect(page).toMatchObject({ stale: true, remembered: true, posture: "WATCH", signal_confidence: 0.4 });
    expect(contextGauge!.candidates).toHaveLength(1);
    // The stored memory itself is not changed by the copy.
    expect((entry.context_gauge.monitored_page as Record<string, unknown>).stale).toBeUndefined();
  });
});

describe("pin snapshot override", () => {
  const override = { snapshot: { state: "SELECTED" }, atMs: NOW, expiresAtMs: NOW + 8000 };
  it.each([
    ["before its expiry", null, NOW + 8000, true],
    ["after its expiry", null, NOW + 8001, false],
    ["against an older poll", { request: { url: `http://127.0.0.1:8000/background/status?mode=live&_vexa_ctx_ts=${NOW - 5}` } }, NOW + 1, true],
    ["against a newer poll", { request: { url: `http://127.0.0.1:8000/background/status?mode=live&_vexa_ctx_ts=${NOW + 5}` } }, NOW + 6, false],
  ])("stands %s: %s", (_name, fetch, now, current) => {
    expect(isPinnedSnapshotCurrent(override, fetch, now)).toBe(current);
  });
  it("needs a snapshot", () => {
    expect(isPinnedSnapshotCurrent({ ...override, snapshot: null }, null, NOW)).toBe(false);
  });
});
