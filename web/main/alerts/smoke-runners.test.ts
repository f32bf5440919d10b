import { describe, expect, it } from "vitest";
import { backgroundSmokeRunner, SMOKE_DELAY_MS, warningLoopRunner, type PostNotification, type SmokeState } from "./smoke-runners";
import { liveLaneState, proofLanes, providerLaneState, setupChecklist, smokeLaneState, type ChecklistInput } from "./proof-lanes";
import type { LiveWarningProofRecord } from "./alert-derivation";

function scheduler() {
  const queue: Array<{ fn: () => void; ms: number }> = [];
  return {
    setTimer: (fn: () => void, ms: number) => queue.push({ fn, ms }),
    queue,
    async fire() {
      queue.shift()?.fn();
      await new Promise((r) => setTimeout(r, 0));
    },
  };
}

function runWith(kind: "background" | "loop", post: PostNotification) {
  const timers = scheduler();
  const states: SmokeState[] = [];
  const deps = { post, onChange: (s: SmokeState) => states.push(s), setTimer: timers.setTimer, now: () => new Date(2026, 0, 1, 9, 0) };
  const runner = kind === "background" ? backgroundSmokeRunner(deps) : warningLoopRunner(deps);
  return { runner, timers, states };
}

describe("smoke runners", () => {
  it("schedule one toast 10 s out however often they are started while pending", async () => {
    const posts: string[] = [];
    const { runner, timers } = runWith("background", async (title) => (posts.push(title), { ok: true, status: "posted_local" }));
    expect(runner.start()).toBe("scheduled");
    expect(runner.start()).toBe("already_pending");
    expect(timers.queue.map((t) => t.ms)).toEqual([SMOKE_DELAY_MS]);
    await timers.fire();
    expect(posts).toEqual(["Background alert test"]);
    expect(runner.state()).toEqual({ phase: "settled", result: { ok: true, status: "posted_local", detail: "" } });
    expect(runner.start()).toBe("scheduled");
  });

  it.each([
    [
      "a refusal",
      async () => {
        throw new Error("no daemon");
      },
      { ok: false, status: "native_error", detail: "Background alert test failed: no daemon" },
    ],
    ["no result", async () => null, { ok: false, status: "native_error", detail: "Background alert test returned no result." }],
  ])("report %s of the background post", async (_name, post, result) => {
    const { runner, timers } = runWith("background", post as PostNotification);
    runner.start();
    await timers.fire();
    expect(runner.state().result).toEqual(result);
  });

  it("run the real derivation and mirror for the warning loop, never as Live", async () => {
    const posted: Array<[string, string]> = [];
    const { runner, timers } = runWith("loop", async (title, body) => (posted.push([title, body]), { ok: true, status: "posted_local" }));
    runner.start();
    await timers.fire();
    const result = runner.state().result;
    expect(result).toMatchObject({ ok: true, pipeline: { truthState: "sandbox_synthetic_demo", sourceClass: "sandbox_demo", badge: "SANDBOX DEMO WARNING" } });
    expect(result?.pipeline?.key).toBe("sandbox:budget:warning:warning_loop_smoke:1:0.8");
    expect(posted[0][0]).toBe("Warning loop smoke");
    expect(posted[0][1]).toMatch(/^\[SANDBOX DEMO WARNING\] Non-Live warning-loop smoke/);
  });

  it("report a bridge failure of the warning loop", async () => {
    const { runner, timers } = runWith("loop", async () => {
      throw new Error("refused");
    });
    runner.start();
    await timers.fire();
    expect(runner.state().result).toMatchObject({ ok: false, status: "native_error", detail: "Warning-loop smoke failed at the native bridge: refused" });
  });
});

const record = (sessionId: string): LiveWarningProofRecord => ({
  timestamp: "2026-01-01T09:00:00.000Z",
  sessionId,
  appMode: "live",
  warningType: "global_budget_warning",
  sourceClass: "api_measured",
  truthState: "live_measured_enforced",
  thresholdCrossed: true,
  hiddenResident: true,
  hiddenResidentSource: "desktop_window_hidden",
  nativePostStatus: "posted_local",
  alertKey: "k",
});

describe("proof lanes", () => {
  const idle: SmokeState = { phase: "idle", result: null };
  it.each([
    [false, true, idle, "unavailable", "DESKTOP ONLY"],
    [true, false, idle, "unarmed", "NOT ARMED"],
    [true, true, { phase: "pending", result: null } as SmokeState, "scheduled", "SCHEDULED"],
    [true, true, { phase: "settled", result: { ok: true, status: "posted_local", detail: "" } } as SmokeState, "proven_session", "PROVEN THIS SESSION"],
    [true, true, { phase: "settled", result: { ok: false, status: "native_error", detail: "" } } as SmokeState, "failed", "FAILED"],
    [true, true, idle, "not_run", "NOT RUN THIS SESSION"],
  ])("smoke lane: shell %s, monitoring %s", (desktop, monitoring, smoke, state, label) => {
    expect(smokeLaneState("background_smoke", desktop, monitoring, smoke)).toMatchObject({ state, label });
  });

  it("names the status of a failed smoke when it carries no detail", () => {
    expect(smokeLaneState("warning_loop", true, true, { phase: "settled", result: { ok: false, status: "dedupe_suppressed", detail: "" } }).detail).toBe(
      "Warning-loop smoke could not post: dedupe_suppressed",
    );
  });

  it.each([
    ["this session's record", { record: record("s1"), sessionId: "s1", armed: false, lastRejection: null }, "PROVEN THIS SESSION", /\(desktop window hidden\)/],
    [
      "another session's record",
      { record: record("s0"), sessionId: "s1", armed: true, lastRejection: null },
      "HISTORICAL · NOT THIS SESSION",
      /from 2026-01-01/,
    ],
    ["armed", { record: null, sessionId: "s1", armed: true, lastRejection: null }, "ARMED · WAITING", /Waiting/],
    [
      "a rejection",
      { record: null, sessionId: "s1", armed: false, lastRejection: { reason: "Live proof requires hidden/resident evidence.", timestamp: "t" } },
      "NOT YET PROVEN",
      /hidden\/resident evidence\. No synthetic/,
    ],
  ])("live lane with %s", (_name, input, label, detail) => {
    const lane = liveLaneState(input);
    expect(lane.label).toBe(label);
    expect(lane.detail).toMatch(detail);
  });

  it.each([
    [null, "UNKNOWN"],
    [{ posture: "demo", readyCount: 0, blockedCount: 0, enabledCount: 0, configuredCount: 0 }, "LIVE ONLY"],
    [{ posture: "paused", readyCount: 2, blockedCount: 0, enabledCount: 2, configuredCount: 2 }, "PAUSED · ALERTS OFF"],
    [{ posture: "ready", readyCount: 1, blockedCount: 0, enabledCount: 1, configuredCount: 1 }, "1 READY · DELIVERY NOT PROVEN"],
    [{ posture: "degraded", readyCount: 0, blockedCount: 1, enabledCount: 1, configuredCount: 0 }, "NOT READY"],
    [{ posture: "disabled", readyCount: 0, blockedCount: 0, enabledCount: 0, configuredCount: 0 }, "NOT CONFIGURED"],
  ])("provider lane for %o", (posture, label) => {
    expect(providerLaneState(posture).label).toBe(label);
  });

  it("lists the four lanes in order", () => {
    const lanes = proofLanes({
      desktopShell: false,
      backgroundMonitoring: false,
      backgroundSmoke: idle,
      warningLoop: idle,
      live: { record: null, sessionId: "s", armed: false, lastRejection: null },
      provider: null,
    });
    expect(lanes.map((l) => [l.key, l.lane])).toEqual([
      ["background_smoke", "LOCAL SMOKE"],
      ["warning_loop", "SANDBOX SMOKE"],
      ["live_spend_warning", "LIVE"],
      ["provider_delivery", "PROVIDERS"],
    ]);
  });
});

describe("setup checklist", () => {
  const base: ChecklistInput = {
    appMode: "live",
    masterEnabled: true,
    desktopShell: true,
    backgroundMonitoring: true,
    channels: {},
    liveLaneLabel: "NOT YET PROVEN",
    pushState: "unsupported_runtime",
    webPushEnabled: false,
    webPushSeverities: [],
  };
  const byKey = (input: ChecklistInput) => Object.fromEntries(setupChecklist(input).map((i) => [i.key, i]));

  it("keeps its seven items in order", () => {
    expect(setupChecklist(base).map((i) => i.key)).toEqual(["master", "native", "external", "routes", "live_proof", "push", "quarantine"]);
  });

  it("names the setup hints of enabled channels that cannot send, and the unrouted ones", () => {
    const items = byKey({
      ...base,
      channels: {
        email: { label: "email", enabled: true, ready: false, severities: [] },
        telegram: { label: "telegram", enabled: false, ready: false, severities: ["warning"] },
      },
    });
    expect(items.external.detail).toBe("No external destination can send yet. Email: save an address and configure backend SMTP");
    expect(items.routes).toMatchObject({ label: "UNROUTED", detail: "Email has no categories selected and will receive nothing." });
  });

  it.each([
    [{ ...base, channels: {} }, "external", "NONE READY", "No external destination is enabled — alerts stay on this device only."],
    [
      { ...base, channels: { sms: { label: "sms", enabled: true, ready: true, severities: ["limit"] } } },
      "external",
      "1 READY",
      "SMS configured and enabled. Readiness is configuration truth only — delivery is proven per send, never assumed.",
    ],
    [{ ...base, masterEnabled: false }, "master", "OFF", "Alerts are off — nothing sends on any channel until the master switch is armed."],
    [{ ...base, desktopShell: false }, "native", "DESKTOP ONLY", ""],
    [{ ...base, desktopShell: false }, "push", "NOT AVAILABLE HERE", ""],
    [{ ...base, pushState: "subscribed", webPushEnabled: true }, "push", "SUBSCRIBED · UNROUTED", ""],
    [
      { ...base, appMode: "sandbox" },
      "quarantine",
      "SANDBOX MODE",
      "Showcase and Sandbox never send real outbound notifications. Only Live dispatches to providers.",
    ],
  ])("item %#", (input, key, label, detail) => {
    expect(byKey(input)[key]).toMatchObject({ label, detail });
  });
});
