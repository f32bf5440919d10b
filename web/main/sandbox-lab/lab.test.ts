import { describe, expect, it, vi } from "vitest";
import { applyLabEdit, applySmoke, collapsedSummary, normalizeLabSettings, normalizeLabState, SHOWCASE_BASELINE_STATE } from "./lab-model";
import { createLabSaver, LAB_SAVE_DELAY_MS } from "./lab-saver";

const base = { ...SHOWCASE_BASELINE_STATE, extra_field: "kept" };

describe("sandbox lab edits", () => {
  it.each([
    [
      "zero profile empties the preset and breadth",
      { field: "spend_profile", value: "zero" },
      { preset: "empty", preset_id: "empty_posture", provider_selection_mode: "empty", spend_monthly: 0, defcon: 5 },
    ],
    ["empty preset zeroes the profile", { field: "preset", value: "empty" }, { spend_profile: "zero", provider_selection_mode: "empty", total_tpm: 0 }],
    ["a group picks group breadth", { field: "provider_group", value: "coding" }, { provider_group: "coding", provider_selection_mode: "group" }],
    ["a typed value makes the profile custom", { field: "intensity", value: 70 }, { intensity: 70, spend_profile: "custom" }],
    ["custom keeps the values", { field: "spend_profile", value: "custom" }, { spend_profile: "custom", spend_monthly: 181.3 }],
    ["the primary provider moves both fields", { field: "primary_api_provider", value: "xai" }, { primary_api_provider: "xai", primary_provider: "xai" }],
    [
      "a high profile sets its values",
      { field: "spend_profile", value: "high" },
      { spend_monthly: 290, total_tpm: 145000, intensity: 78, burstiness: 58, defcon: 2 },
    ],
  ])("%s", (_name, edit, expected) => {
    const next = applyLabEdit(base, edit);
    expect(next).toMatchObject(expected);
    expect(next.extra_field).toBe("kept");
  });

  it("leaves no providers when spend is typed, and returns from zero on a breadth", () => {
    const empty = applyLabEdit(base, { field: "spend_profile", value: "zero" });
    expect(applyLabEdit(empty, { field: "spend_monthly", value: "12" })).toMatchObject({
      preset: "showcase_baseline",
      provider_selection_mode: "all",
      spend_profile: "custom",
    });
    expect(applyLabEdit(empty, { field: "provider_selection_mode", value: "single" })).toMatchObject({ spend_profile: "medium", spend_monthly: 181.3 });
    expect(applyLabEdit(empty, { field: "spend_profile", value: "low" })).toMatchObject({ preset: "showcase_baseline", provider_selection_mode: "all" });
    expect(applyLabEdit(empty, { field: "preset", value: "showcase_baseline" })).toMatchObject({ provider_selection_mode: "all", spend_profile: "medium" });
  });

  it("clamps and parses before saving", () => {
    expect(normalizeLabSettings({ budget_limit: "50", warning_limit: 80, budget_enforcement_enabled: 1 })).toEqual({
      budget_limit: 50,
      warning_limit: 50,
      budget_enforcement_enabled: false,
      kill_switch_active: false,
    });
    expect(normalizeLabState({ spend_monthly: "-3", intensity: 300, defcon: 9, limit_hours: 0, model_mix: "nope" })).toMatchObject({
      spend_monthly: 0,
      intensity: 100,
      defcon: 5,
      limit_hours: 1,
      model_mix: "balanced",
      spend_profile: "custom",
      provider_group: "core",
    });
  });

  it("stages a smoke shortcut into both drafts", () => {
    const next = applySmoke(base, normalizeLabSettings({ budget_limit: 5 }), "active")!;
    expect(next.state).toMatchObject({
      prism_pulse_smoke_state: "active",
      preset: "showcase_baseline",
      spend_monthly: 125,
      defcon: 2,
      frontier_activity: "surge",
      limit_provider: "claude",
      limit_hours: 3,
    });
    expect(next.settings).toEqual({ budget_limit: 100, warning_limit: 90, budget_enforcement_enabled: true, kill_switch_active: false });
    expect(applySmoke(base, next.settings, "nope")).toBeNull();
  });

  it("summarises the collapsed posture", () => {
    expect(collapsedSummary({ ...base, spend_monthly: 4.5, frontier_activity: undefined })).toEqual([
      "SHOWCASE PRESET",
      "$4.50/mo",
      `${(78500).toLocaleString()} TPM`,
      "DEFCON 3",
      "Quiet",
      "Anthropic",
      "Claude / Anthropic",
    ]);
    expect(collapsedSummary(base)[1]).toBe("$181/mo");
  });
});

describe("sandbox lab saving", () => {
  const setup = (fail = false) => {
    vi.useFakeTimers();
    const calls: string[] = [];
    const statuses: string[] = [];
    const saver = createLabSaver({
      saveSettings: async () => {
        calls.push("settings");
        if (fail) throw new Error("down");
      },
      applyState: async () => {
        calls.push("state");
      },
      setStatus: (s) => statuses.push(s),
    });
    return { saver, calls, statuses };
  };
  const incoming = { state: base, settings: { budget_limit: 10, warning_limit: 5 } };

  it("saves once after three quick edits, settings before state", async () => {
    const { saver, calls, statuses } = setup();
    for (const spend of [1, 2, 3]) {
      saver.consider({ state: { ...base, spend_monthly: spend }, settings: { budget_limit: 20, warning_limit: 5 } }, incoming, false);
      await vi.advanceTimersByTimeAsync(LAB_SAVE_DELAY_MS - 100);
    }
    expect(calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toEqual(["settings", "state"]);
    expect(statuses.slice(-2)).toEqual(["SAVING", "SAVED"]);
    vi.useRealTimers();
  });

  it("does not retry a failed combination until the next edit", async () => {
    const { saver, calls, statuses } = setup(true);
    const drafts = { state: base, settings: { budget_limit: 20, warning_limit: 5 } };
    saver.consider(drafts, incoming, false);
    await vi.advanceTimersByTimeAsync(LAB_SAVE_DELAY_MS);
    expect(statuses.at(-1)).toBe("SAVE ISSUE");
    saver.consider(drafts, incoming, false);
    await vi.advanceTimersByTimeAsync(LAB_SAVE_DELAY_MS * 3);
    expect(calls).toEqual(["settings"]);
    expect(statuses.at(-1)).toBe("SAVE ISSUE");
    saver.edited();
    saver.consider(drafts, incoming, false);
    await vi.advanceTimersByTimeAsync(LAB_SAVE_DELAY_MS);
    expect(calls).toEqual(["settings", "settings"]);
    vi.useRealTimers();
  });

  it("waits while a write is in flight and reads SAVED when nothing differs", async () => {
    const { saver, calls, statuses } = setup();
    saver.consider({ state: { ...base, defcon: 1 }, settings: incoming.settings }, incoming, true);
    await vi.advanceTimersByTimeAsync(LAB_SAVE_DELAY_MS * 2);
    expect(calls).toEqual([]);
    saver.consider(incoming, incoming, false);
    expect(statuses.at(-1)).toBe("SAVED");
    vi.useRealTimers();
  });
});
