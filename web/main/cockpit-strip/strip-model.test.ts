import { describe, expect, it } from "vitest";
import {
  clampHudPosition,
  collectorReadout,
  dragStarted,
  hudBudgetBar,
  policyChips,
  readHudPlacement,
  soonestLimitTimer,
  stripPolicyChip,
  stripPosture,
  type CollectorReadout,
} from "./strip-model";

const statuses = (...list: string[]) => ({ api: { providers: Object.fromEntries(list.map((s, i) => [`p${i}`, { status: s }])) } });

describe("collector readout", () => {
  it.each([
    ["showcase", null, null, null, "SHOWCASE", "demo"],
    ["sandbox", null, null, null, "SANDBOX", "demo"],
    ["live", { enabled: false }, "api_proxy", null, "API PAUSED", "stale"],
    ["live", { enabled: true, api_enabled: false }, null, null, "API PAUSED", "stale"],
    ["live", null, "api_proxy", null, "API PROXY", "idle"],
    ["live", null, "api_polling", null, "API POLL", "idle"],
    ["live", null, "api_mixed", null, "API MIX", "warning"],
    ["live", null, "api_legacy", null, "API LEGACY", "warning"],
  ])("%s, recording %j, provenance %j -> %s", (appMode, recording, provenance, status, text, tone) => {
    for (const surface of ["hud", "strip"] as const) {
      expect(collectorReadout(surface, { appMode, backgroundRecording: recording, provenance, backgroundStatus: status })).toMatchObject({ text, tone });
    }
  });

  it.each([
    [["paused", "active"], "API ACTIVE", "API ACTIVE"],
    [["error", "missing_key"], "API PARTIAL", "AUTH MISS"],
    [["paused", "error"], "API STALE", "API ERROR"],
    [["paused"], "API STALE", "API PAUSED"],
    [[], "API STALE", "API STALE"],
  ])("collectors %j: HUD %s, Strip %s", (list, hud, strip) => {
    const input = { appMode: "live", backgroundRecording: null, provenance: undefined, backgroundStatus: statuses(...list) };
    expect(collectorReadout("hud", input).text).toBe(hud);
    expect(collectorReadout("strip", input).text).toBe(strip);
  });
});

describe("strip posture", () => {
  const idle: CollectorReadout = { text: "API PROXY", tone: "idle", stale: false };
  const base = {
    appMode: "live",
    killSwitchActive: false,
    defconLevel: 5,
    enforcement: true,
    limit: 100,
    monthSpend: { amount: 10, partial: false },
    readout: idle,
  };
  it.each([
    ["demo outside live", { appMode: "showcase", killSwitchActive: true }, "demo"],
    ["kill switch", { killSwitchActive: true }, "critical"],
    ["DEFCON 2 without budget pressure", { defconLevel: 2 }, "critical"],
    ["the limit reached", { monthSpend: { amount: 100, partial: false } }, "critical"],
    ["a stale readout", { readout: { text: "API STALE", tone: "stale", stale: true } }, "stale"],
    ["DEFCON 3", { defconLevel: 3 }, "warning"],
    ["$76 of $100", { monthSpend: { amount: 76, partial: false } }, "warning"],
    ["$76 of $100 in monitor mode", { monthSpend: { amount: 76, partial: false }, enforcement: false }, "idle"],
    ["a warning readout", { readout: { text: "API MIX", tone: "warning", stale: false } }, "warning"],
    ["nothing to say", {}, "idle"],
  ])("%s", (_, change, posture) => {
    expect(stripPosture({ ...base, ...(change as object) })).toBe(posture);
  });
});

describe("policy chips and the budget bar", () => {
  it("orders the chips and joins the Strip's", () => {
    const state = { killSwitchActive: true, alertLevel: "limit" };
    const rules = { action_mode: "reroute_same_provider_model", reroute_armed: true, observe_override: true };
    expect(policyChips(state, rules).map((c) => c.label)).toEqual(["KILL ACTIVE", "LIMIT", "OBS", "RTR"]);
    expect(stripPolicyChip(state, rules)).toEqual({ label: "KILL / LIMIT / OBS / RTR", color: "#FCA5A5" });
    expect(stripPolicyChip({ killSwitchActive: false, alertLevel: "warning" }, null)).toEqual({ label: "BUDGET", color: "#FCD34D" });
    expect(stripPolicyChip({ killSwitchActive: false, alertLevel: null }, { action_mode: "observe" })).toEqual({ label: "OBS", color: "#A7F3D0" });
    expect(stripPolicyChip({ killSwitchActive: false, alertLevel: null }, null)).toBeNull();
  });

  it.each([
    [{ amount: 76, partial: false }, true, 100, { percentText: "76.0%", width: 76, color: "#F59E0B", caption: "OF $100.00" }],
    [{ amount: 95, partial: true }, true, 100, { percentText: "≥95.0%", color: "#EF4444" }],
    [{ amount: 10, partial: false }, false, 100, { percentText: null, color: "#818CF8", caption: "SPEND" }],
    [{ amount: null, partial: false }, true, 100, { percentText: "--", width: 0 }],
  ])("bar for %j", (spend, enforcement, limit, expected) => {
    expect(hudBudgetBar(spend, enforcement, limit, "$100.00")).toMatchObject(expected);
  });

  it("times the soonest active Zodovira limit", () => {
    const now = 1_700_000_000_000;
    const limits = {
      claude: { limit_active: true, refresh_at: now / 1000 + 2 * 3600 + 5 * 60 },
      chatgpt: { limit_active: true, refresh_at: now / 1000 + 3600 },
      gemini: { limit_active: true, refresh_at: now / 1000 - 10 },
    };
    expect(soonestLimitTimer(limits, now)).toEqual({ platform: "chatgpt", text: "1h 0m", color: "#10B981" });
    expect(soonestLimitTimer({ claude: { limit_active: false, refresh_at: now } }, now)).toBeNull();
  });
});

describe("HUD placement", () => {
  it.each([
    [null, { position: { x: 20, y: 80 }, opacity: 0.92, pinned: false }],
    ["{broken", { position: { x: 20, y: 80 }, opacity: 0.92, pinned: false }],
    [JSON.stringify({ position: { x: 300, y: 40 }, opacity: 0.5, pinned: true }), { position: { x: 300, y: 40 }, opacity: 0.5, pinned: true }],
    [JSON.stringify({ position: { x: "a" }, opacity: 7 }), { position: { x: 20, y: 80 }, opacity: 0.92, pinned: false }],
  ])("reads %j", (text, placement) => {
    expect(readHudPlacement(text)).toEqual(placement);
  });

  it.each([
    [3, 0, false],
    [2, 1, false],
    [2, 2, true],
    [-4, 0, true],
  ])("a move of %d,%d starts a drag: %s", (dx, dy, started) => {
    expect(dragStarted(dx, dy)).toBe(started);
  });

  it.each([
    [5000, 10, { x: 1340, y: 10 }],
    [-20, -5, { x: 0, y: 0 }],
    [100, 5000, { x: 100, y: 850 }],
  ])("keeps %d,%d inside a 1440x900 window", (x, y, expected) => {
    expect(clampHudPosition(x, y, { width: 1440, height: 900 })).toEqual(expected);
  });
});
