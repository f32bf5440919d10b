import { describe, expect, it } from "vitest";
import { APP_MODE_META } from "../../runtime/app-mode/app-mode";
import { buildDemoPayload } from "../../modules/useCockpitProjectScope/shared/demo/index";
import { buildCockpitPacket, horizonPhase, type PacketInputs } from "./packet";
import { demoCockpitSnapshot } from "../../modules/useCockpitProjectScope/shared/cockpit-demo-snapshot";
import { syncReadout } from "./sync-readout";
import { fullWindowSize, sizeChanged } from "./window-size";
import { shellSaveRecord, parseStoredDetachedPrefs } from "./detached-prefs";

const NOW = new Date(2026, 4, 12, 10, 0, 0);

function inputs(snapshot: Record<string, unknown> | null, extra: Partial<PacketInputs> = {}): PacketInputs {
  return {
    snapshot,
    modeMeta: APP_MODE_META.live,
    liveTelemetryEnabled: true,
    signalCells: [],
    banner: null,
    projectViewBadge: null,
    sync: { label: "SYNC 1s", tone: "rgba(255,255,255,0.55)" },
    visualForm: "default",
    horizonLaidBack: true,
    prismPulseRail: true,
    prismPulseRailOnly: false,
    now: NOW,
    ...extra,
  };
}

const live = (fields: Record<string, unknown>) => ({
  budgetLimit: 100,
  budgetEnforcementEnabled: true,
  budgetSpend: 50,
  budgetSpendPartial: false,
  dailySpend: 5,
  totalSpend: 50,
  ...fields,
});

describe("packet without a snapshot", () => {
  it("shows unknown readouts, the baseline DEFCON and an unarmed budget", () => {
    const p = buildCockpitPacket(inputs(null));
    expect([p.spend.value, p.requests.value, p.rpm.value, p.defcon.value]).toEqual(["--", "--", "--", "D5"]);
    expect(p.posturePill).toBeNull();
    expect([p.budgetPressure.label, p.budgetPressure.value]).toEqual(["Budget unarmed", "UNARMED"]);
    expect(p.trajectory.value).toBe("--");
  });
});

describe("DEFCON posture", () => {
  it.each([
    [0, "D1"],
    [9, "D5"],
    ["3", "D3"],
    [2.4, "D2"],
    [undefined, "D5"],
  ])("reads %o as %s", (level, text) => {
    expect(buildCockpitPacket(inputs(live({ defconLevel: level }))).defcon.value).toBe(text);
  });
});

describe("budget ring", () => {
  it.each([
    ["half the limit", {}, "50% budget", "#6EE7B7", 0.5],
    ["over the limit with a limit alert", { budgetSpend: 120, currentBudgetAlert: { level: "limit" } }, "100% budget", "#F87171", 1],
    ["over the limit without an alert", { budgetSpend: 120 }, "100% budget", "#FCD34D", 1],
    ["a partial spend below the limit", { budgetSpendPartial: true }, "≥50% budget", "#6EE7B7", 0.5],
    ["an unknown month spend", { budgetSpend: null }, "Month spend unknown", "rgba(255,255,255,0.42)", null],
    ["a zero limit with enforcement", { budgetLimit: 0 }, "Budget limit missing", "#93C5FD", null],
  ])("with %s", (_name, fields, label, tone, ratio) => {
    const b = buildCockpitPacket(inputs(live(fields))).budgetPressure;
    expect([b.label, b.tone, b.ratio]).toEqual([label, tone, ratio]);
  });

  it("carries the floor mark into the trajectory", () => {
    const p = buildCockpitPacket(inputs(live({ budgetSpendPartial: true, budgetSpend: 50, dailySpend: 5 })));
    expect(p.trajectory.value).toBe("≥50%");
  });
});

describe("context ring", () => {
  it.each([
    ["frontier pressure", { frontierContextPressure: { score: 0.82, band: "High", provider: "claude" } }, "Context high", "82%", "#FCD34D", 0.82],
    ["frontier pressure without a ratio", { frontierContextPressure: { state: "watch" } }, "Context watch", "WATCH", "#67E8F9", null],
    [
      "a backend page gauge",
      { contextGauge: { state: "monitored", visuals: { raw: { pressure_ratio: 1.4 } } } },
      "Context monitored",
      "MONITORED",
      "#A5B4FC",
      1,
    ],
    ["no context", {}, "Context unavailable", "--", "rgba(255,255,255,0.42)", null],
  ])("from %s", (_name, fields, label, value, tone, ratio) => {
    const c = buildCockpitPacket(inputs(live(fields))).contextSummary;
    expect([c.label, c.value, c.tone, c.ratio]).toEqual([label, value, tone, ratio]);
  });
});

describe("runway and trajectory", () => {
  it.each([
    ["ten days left", {}, "10d", "#6EE7B7"],
    ["two days left", { dailySpend: 25 }, "2.0d", "#FCD34D"],
    ["no budget left", { budgetSpend: 100 }, "0d", "#F87171"],
    ["no daily burn", { dailySpend: 0 }, "STABLE", "#6EE7B7"],
    ["unknown daily burn", { dailySpend: null }, "--", "rgba(255,255,255,0.42)"],
    ["no limit", { budgetLimit: 0 }, "UNARMED", "#93C5FD"],
  ])("with %s", (_name, fields, value, tone) => {
    const r = buildCockpitPacket(inputs(live(fields))).runway;
    expect([r.value, r.tone]).toEqual([value, tone]);
  });

  it("keeps every trend point at 0 with no spend, so the trajectory is stable", () => {
    const p = buildCockpitPacket(inputs(live({ budgetSpend: 0, dailySpend: 0 })));
    expect(p.trendPoints).toEqual(Array(12).fill(0));
    expect(p.trajectory.value).toBe("Stable");
  });

  it.each([
    [4, 59, "night"],
    [5, 0, "sunrise"],
    [8, 0, "day"],
    [17, 0, "sunset"],
    [20, 0, "night"],
  ])("takes %i:%i as the %s phase", (h, _m, phase) => {
    expect(horizonPhase(h).phase).toBe(phase);
  });
});

describe("selected Full cells", () => {
  it("splits seven cells in the horizon form into 3, 3 and one overflow, first duplicate winning", () => {
    const ids = ["Spend", "Requests", "RPM", "TPM", "Defcon", "Runway", "Latency"];
    const cells = [...ids.map((id) => ({ id, label: id.toUpperCase(), value: "1", tone: "#fff" })), { id: "Spend", label: "DUP", value: "9", tone: "#fff" }];
    const p = buildCockpitPacket(inputs(live({}), { visualForm: "horizon", signalCells: cells }));
    expect(p.selectedPrimary.map((c) => c.id)).toEqual(["Spend", "Requests", "RPM"]);
    expect(p.selectedSecondary.map((c) => c.id)).toEqual(["TPM", "Latency", "Runway"]);
    expect(p.selectedOverflow?.label).toBe("+1 selected");
    expect(p.selectedMetrics.find((c) => c.id === "Spend")?.value).toBe("1");
  });

  it("marks a selected cell without a value unavailable", () => {
    const p = buildCockpitPacket(inputs(live({}), { signalCells: [{ id: "Latency", label: "LATENCY", value: "--", tone: "#fff" }] }));
    expect(p.selectedMetrics[0]).toMatchObject({
      value: "UNAVAILABLE",
      title: "LATENCY is selected for Full but unavailable in the current projection. Scope: API.",
    });
  });
});

describe("demo inputs", () => {
  it.each(["showcase", "sandbox"] as const)("builds a %s packet that never reads as live", (mode) => {
    const payload = buildDemoPayload(mode, {}, NOW.getTime());
    const snapshot = demoCockpitSnapshot(mode, payload);
    expect(snapshot).toMatchObject({ isLive: false, isDemo: true, mode });
    const p = buildCockpitPacket(inputs(snapshot, { modeMeta: APP_MODE_META[mode], liveTelemetryEnabled: false, sync: { label: "READ ONLY", tone: "#fff" } }));
    expect(p.spend.value).toMatch(/^\$/);
    expect(p.defcon.value).toMatch(/^D[1-5]$/);
    expect(p.prismPulseRail.demo).toBe(true);
    expect(p.prismPulseRail.modeLabel).toBe(mode.toUpperCase());
    if (p.budgetPressure.ratio === null) expect(p.budgetPressure.value).toBe("DEMO");
  });

  it("raises a limit alert when the demo spend reaches an enforced limit", () => {
    const payload = buildDemoPayload("sandbox", { budget_limit: 1, budget_enforcement_enabled: true }, NOW.getTime());
    const snapshot = demoCockpitSnapshot("sandbox", payload)!;
    expect((snapshot.currentBudgetAlert as { level: string }).level).toBe("limit");
    const p = buildCockpitPacket(inputs(snapshot, { modeMeta: APP_MODE_META.sandbox, liveTelemetryEnabled: false }));
    expect(p.posturePill?.label).toBe("LIMIT REACHED");
  });
});

describe("page rules", () => {
  it.each([
    [{ live: true, isLive: true, syncError: null, lastSyncMs: 1000, nowMs: 11500 }, "SYNC 11s", "#FCD34D", "POLL STALE"],
    [{ live: true, isLive: true, syncError: null, lastSyncMs: 1000, nowMs: 3000 }, "SYNC 2s", "rgba(255,255,255,0.55)", "POLL LIVE"],
    [{ live: true, isLive: false, syncError: null, lastSyncMs: 1000, nowMs: 3000 }, "OFFLINE", "#FCA5A5", "OFFLINE"],
    [{ live: true, isLive: false, syncError: "socket closed", lastSyncMs: 0, nowMs: 3000 }, "OFFLINE", "#FCA5A5", "OFFLINE"],
    [{ live: true, isLive: false, syncError: null, lastSyncMs: 0, nowMs: 3000 }, "SYNC never", "rgba(255,255,255,0.55)", "POLL LIVE"],
    [{ live: false, isLive: false, syncError: null, lastSyncMs: 0, nowMs: 3000 }, "READ ONLY", "#FCD34D", "READ ONLY"],
  ])("sync readout for %o", (state, label, tone, chip) => {
    const r = syncReadout({ ...state, hasDemoSnapshot: true, modeAccent: "#FCD34D" });
    expect([r.label, r.tone, r.chip.label]).toEqual([label, tone, chip]);
  });

  it.each([
    ["horizon", true, false, { width: 920, height: 326 }],
    ["prism", false, true, { width: 980, height: 60, placement: "topCenter" }],
    ["aperture", false, false, { width: 640, height: 350 }],
  ])("sizes the %s form", (form, agentTracker, railOnly, size) => {
    expect(fullWindowSize(form, { agentTracker, railOnly })).toEqual(size);
  });

  it("asks for no resize on a 1 px change", () => {
    expect(sizeChanged({ width: 690, height: 340 }, { width: 691, height: 339 })).toBe(false);
    expect(sizeChanged({ width: 690, height: 340 }, { width: 692, height: 340 })).toBe(true);
  });

  it("saves exactly the three fields the shell takes, and ignores a corrupt stored record", () => {
    expect(shellSaveRecord({ opacity: 0.8, pinned: false, currentMode: "live", position: null })).toEqual({ expanded: false, opacity: 0.8, pinned: false });
    expect(parseStoredDetachedPrefs("{not json")).toEqual({ opacity: 0.94, pinned: true });
  });
});
