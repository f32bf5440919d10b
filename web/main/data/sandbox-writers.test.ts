import { describe, expect, it } from "vitest";
import { sandboxWriters } from "./sandbox-writers";
import { LimitSaveError, settingsWriter } from "./settings-writer";
import { LimitsRevisionConflict, LimitsValidationError } from "../limits/index";
import { normalizeSettings, type SettingsRecord } from "../settings/settings-record";

interface Call {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

function fakeFetch(answer: (call: Call) => { status: number; body: unknown } | "throw") {
  const calls: Call[] = [];
  const impl = (async (url: string, init: RequestInit = {}) => {
    const call = {
      url,
      method: init.method ?? "GET",
      headers: (init.headers ?? {}) as Record<string, string>,
      body: init.body ? JSON.parse(String(init.body)) : null,
    };
    calls.push(call);
    const a = answer(call);
    if (a === "throw") throw new TypeError("Failed to fetch");
    return new Response(JSON.stringify(a.body), { status: a.status });
  }) as unknown as typeof fetch;
  return { calls, impl };
}

function harness(appMode: string, answer: Parameters<typeof fakeFetch>[0]) {
  const { calls, impl } = fakeFetch(answer);
  const seen = { settings: [] as SettingsRecord[], states: [] as unknown[], busy: [] as boolean[], errors: [] as string[] };
  const writers = sandboxWriters({
    appMode,
    base: "http://127.0.0.1:9",
    fetchImpl: impl,
    storeSettings: (s) => seen.settings.push(s),
    storeState: (s) => seen.states.push(s),
    setBusy: (b) => seen.busy.push(b),
    setError: (e) => seen.errors.push(e),
  });
  return { writers, calls, seen };
}

describe("sandbox writers", () => {
  it.each([["live"], ["showcase"]])("do nothing in %s mode", async (mode) => {
    const { writers, calls } = harness(mode, () => ({ status: 200, body: {} }));
    expect(await writers.saveSandboxSettings({ budget_limit: 5 })).toBeNull();
    expect(await writers.applySandboxState({ preset_id: "x" })).toBeNull();
    expect(await writers.resetSandbox()).toBeNull();
    expect(calls).toEqual([]);
  });

  it("refuses a value that is not an object without a request", async () => {
    const { writers, calls } = harness("sandbox", () => ({ status: 200, body: {} }));
    expect(await writers.saveSandboxSettings([1])).toBeNull();
    expect(await writers.applySandboxState("state")).toBeNull();
    expect(calls).toEqual([]);
  });

  it("applies a state under the sandbox header and stores the answer's settings and state", async () => {
    const { writers, calls, seen } = harness("sandbox", () => ({ status: 200, body: { state: { preset_id: "surge" }, settings: { budget_limit: 7 } } }));
    expect(await writers.applySandboxState({ preset_id: "surge" })).toEqual({ preset_id: "surge" });
    expect(calls[0]).toMatchObject({ url: "http://127.0.0.1:9/demo/sandbox/state", method: "POST", headers: { "X-Vexa-Mode": "sandbox" } });
    expect(seen.settings[0].budget_limit).toBe(7);
    expect(seen.busy).toEqual([true, false]);
  });

  it("resets to the showcase baseline unless a preset is named", async () => {
    const { writers, calls } = harness("sandbox", () => ({ status: 200, body: { state: null } }));
    await writers.resetSandbox();
    await writers.resetSandbox("empty");
    expect(calls.map((c) => c.body)).toEqual([{ preset: "showcase_baseline" }, { preset: "empty" }]);
  });

  it.each([
    [
      "settings",
      (w: ReturnType<typeof sandboxWriters>) => w.saveSandboxSettings({ a: 1 }),
      400,
      { detail: "budget must be positive" },
      "budget must be positive",
    ],
    ["settings", (w: ReturnType<typeof sandboxWriters>) => w.saveSandboxSettings({ a: 1 }), 500, null, "Unable to save Sandbox settings."],
    ["state", (w: ReturnType<typeof sandboxWriters>) => w.applySandboxState({ a: 1 }), 500, { detail: "" }, "Unable to save Sandbox demo state."],
    ["reset", (w: ReturnType<typeof sandboxWriters>) => w.resetSandbox(), 500, {}, "Unable to reset Sandbox."],
  ])("a failed %s write throws its text and keeps it as the sandbox error", async (_name, run, status, body, text) => {
    const { writers, seen } = harness("sandbox", () => ({ status, body }));
    await expect(run(writers)).rejects.toThrow(text);
    expect(seen.errors.at(-1)).toBe(text);
    expect(seen.busy.at(-1) ?? false).toBe(false);
  });

  it("an unreachable service gives the fixed text", async () => {
    const { writers } = harness("sandbox", () => "throw");
    await expect(writers.resetSandbox()).rejects.toThrow("Unable to reset Sandbox.");
  });
});

describe("limit saves", () => {
  function limitHarness(appMode: string, current: Record<string, unknown>) {
    const { calls, impl } = fakeFetch((call) => ({ status: 200, body: { ...current, ...(call.body as object), limits_revision: "r2" } }));
    let settings = normalizeSettings(current);
    const errors: string[] = [];
    const writer = settingsWriter({
      appMode,
      base: "http://127.0.0.1:9",
      fetchImpl: impl,
      current: () => settings,
      store: (s) => (settings = s),
      setError: (e) => errors.push(e),
    });
    return {
      writer,
      calls,
      errors,
      get settings() {
        return settings;
      },
    };
  }

  it("folds the older budget fields into the canonical monthly policy and sends the revision", async () => {
    const h = limitHarness("live", { budget_limit: 0, warning_limit: 0, limits_revision: "r1" });
    expect(await h.writer.updateSetting("budget_limit", 25)).toBe(true);
    const sent = h.calls[0].body as Record<string, any>;
    expect(sent.budget_limit).toBe(25);
    expect(sent.enforced_limits_v1.global.budget.monthly.limit).toBe(25);
    expect(sent.expected_limits_revision).toBe("r1");
  });

  it("refuses older fields that contradict the policy they travel with, sending nothing", async () => {
    const h = limitHarness("live", {});
    const policy = { global: { budget: { monthly: { enabled: true, limit: 10, warning: 5 } } } };
    await expect(h.writer.saveLimitSettings({ enforced_limits_v1: policy, budget_limit: 99 })).rejects.toThrow();
    expect(h.calls).toEqual([]);
  });

  it("keeps demo limit saves on the page", async () => {
    const h = limitHarness("showcase", {});
    const next = await h.writer.saveLimitSettings({ budget_limit: 12, expected_limits_revision: "r9" });
    expect(h.calls).toEqual([]);
    expect(next?.budget_limit).toBe(12);
    expect(next?.expected_limits_revision).toBeUndefined();
  });

  it.each([
    ["a stale revision", 409, { detail: { message: "Limits changed.", current: { limits_revision: "r7" } } }, LimitsRevisionConflict],
    [
      "a policy violation",
      422,
      { detail: { message: "Refused.", violations: [{ path: ["global"], code: "over_parent", message: "Over.", blockers: [] }] } },
      LimitsValidationError,
    ],
    ["any other refusal", 500, { detail: "Disk full." }, LimitSaveError],
  ])("hands %s on as the error type the limits save path reads", async (_name, status, body, type) => {
    const { impl } = fakeFetch(() => ({ status, body }));
    const writer = settingsWriter({
      appMode: "live",
      base: "http://127.0.0.1:9",
      fetchImpl: impl,
      current: () => normalizeSettings({}),
      store: () => {},
      setError: () => {},
    });
    const failure = await writer.saveLimitSettings({ budget_limit: 5 }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(type);
    if (failure instanceof LimitsRevisionConflict) expect(failure.current).toEqual({ limits_revision: "r7" });
  });
});
