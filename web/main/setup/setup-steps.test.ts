import { describe, expect, it } from "vitest";
import { liveSetupSteps, proxySnippet, setupProgress, showLiveSetup } from "./setup-steps";

const BASE = "http://127.0.0.1:41234";
const done = (steps: ReturnType<typeof liveSetupSteps>) => Object.fromEntries(steps.map((s) => [s.id, s.done]));

describe("liveSetupSteps", () => {
  it("starts with nothing done, in order, with the actions, snippet and how-to", () => {
    const steps = liveSetupSteps({}, 0, 0, true, {}, BASE);
    expect(steps.map((s) => s.id)).toEqual(["key", "proxy", "extension", "budget", "agents"]);
    expect(steps.every((s) => !s.done)).toBe(true);
    expect(steps[0]?.action).toEqual({ label: "ADD KEY", nav: "providers" });
    expect(steps[3]?.action).toEqual({ label: "SET LIMIT", nav: "limits" });
    expect(steps[1]?.snippet).toBe(`base_url="${BASE}/proxy/openai/v1"`);
    expect(steps[2]?.howTo).toHaveLength(3);
  });

  it.each([
    ["a configured api provider", { api: { providers: { openai: { configured: true } } } }, "key"],
    ["a configured assistant auth", { assistant: { provider_auth: { openrouter: { configured: true } } } }, "key"],
    ["an extension heartbeat", { frontier: { last_heartbeat_at: "2026-12-27T01:00:00Z" } }, "extension"],
    ["an extension signal", { frontier: { last_signal_at: 1 } }, "extension"],
    ["a connected extension", { frontier: { connected: true } }, "extension"],
  ])("%s marks its step done", (_name, status, id) => {
    expect(done(liveSetupSteps(status, 0, 0, false, {}, BASE))).toMatchObject({ [id]: true });
  });

  it("an unconfigured record or a silent extension leaves the steps open", () => {
    const status = { api: { providers: { openai: { configured: false } } }, frontier: { connected: false, last_heartbeat_at: null } };
    expect(done(liveSetupSteps(status, 0, 0, false, {}, BASE))).toMatchObject({ key: false, extension: false });
  });

  it.each([
    [0, 50, true, false, true],
    [1, 50, true, true, true],
    [3, 50, false, true, false],
    [0, 0, true, false, false],
    [0, -5, true, false, false],
  ])("requests %i, limit %i, enforced %s: proxy %s, budget %s", (requests, limit, enforced, proxy, budget) => {
    expect(done(liveSetupSteps({}, requests, limit, enforced, {}, BASE))).toMatchObject({ proxy, budget });
  });

  it.each([
    [{ codex: { telemetryStatus: "Connected" } }, true],
    [{ "claude-code": { telemetryStatus: "Local Snapshot" } }, true],
    [{ codex: { status: "stale" } }, true],
    [{ codex: { telemetryStatus: "Unavailable" }, "claude-code": { telemetryStatus: "Unknown" } }, false],
    [{ codex: { status: "error" } }, false],
    [{ codex: { telemetryStatus: "  " } }, false],
    [{}, false],
  ])("agent usage %j: agents done %s", (usage, agents) => {
    expect(done(liveSetupSteps({}, 0, 0, true, usage, BASE)).agents).toBe(agents);
  });
});

describe("progress and visibility", () => {
  const all = liveSetupSteps(
    { api: { providers: { openai: { configured: true } } }, frontier: { connected: true } },
    5,
    50,
    true,
    { codex: { telemetryStatus: "Connected" } },
    BASE,
  );
  const some = liveSetupSteps({}, 5, 0, true, {}, BASE);

  it("counts done steps", () => {
    expect(setupProgress(all)).toEqual({ done: 5, total: 5, complete: true });
    expect(setupProgress(some)).toEqual({ done: 1, total: 5, complete: false });
  });

  it.each([
    ["live", some, false, true, true],
    ["live", all, false, true, false],
    ["live", some, true, true, false],
    ["live", some, false, false, false],
    ["sandbox", some, false, true, false],
  ])("%s, dismissed %s... shows %s", (mode, steps, dismissed, hydrated, shown) => {
    expect(showLiveSetup(mode as string, steps as typeof all, dismissed as boolean, hydrated as boolean)).toBe(shown);
  });

  it("the snippet trims a trailing slash and follows the provider's proxy path", () => {
    expect(proxySnippet(`${BASE}/`, "anthropic")).toBe(`base_url="${BASE}/proxy/anthropic"`);
  });
});
