import { describe, expect, it } from "vitest";
import {
  CUSTOM_FALLBACK,
  chooseFallback,
  flightRulesFromSettings,
  flightRulesPatch,
  flightRulesSummary,
  lastActionText,
  normalizeFlightRules,
  pickerValue,
  readFlightRulesStatus,
  relativeAge,
  saveBarTitle,
  statusCallout,
  summaryRelativeTime,
} from "./index";
import normalizeCases from "./normalize-cases.json";

const NOW = Date.parse("2026-12-01T12:00:00Z");
const ago = (s: number) => new Date(NOW - s * 1000).toISOString();

describe("normalizeFlightRules", () => {
  // The capture proxy reads the same table (its flight rules test).
  it.each(normalizeCases.cases.map((c) => [c.name, c.rules, c.normalized] as const))("%s", (_name, input, expected) =>
    expect(normalizeFlightRules(input)).toEqual(expected),
  );

  it("settings without flight rules give the default policy", () => {
    expect(flightRulesFromSettings({ enforced_limits_v1: { global: {} } }).action_mode).toBe("block");
    expect(flightRulesFromSettings({}).provider_fallback_models).toEqual({});
  });

  it("the patch keeps the other limit keys and derives observe_override", () => {
    const settings = { enforced_limits_v1: { global: { budget: {} }, flight_rules: { action_mode: "block" } } };
    const draft = { ...normalizeFlightRules({}), action_mode: "observe" };
    expect(flightRulesPatch(settings, draft)).toEqual({
      enforced_limits_v1: {
        global: { budget: {} },
        flight_rules: { observe_override: true, action_mode: "observe", fallback_model: "", provider_fallback_models: {} },
      },
    });
  });
});

describe("flightRulesSummary", () => {
  const summary = (raw: unknown) => {
    const s = flightRulesSummary(readFlightRulesStatus(raw), NOW);
    return [s.mode.value, s.observed.value, s.reroute.value, s.reroute.note, s.lastAction.value];
  };
  it.each([
    ["not reported: the service's defaults", null, ["STANDARD BLOCKING", "0", "OFF", "Fallback switching inactive.", "never"]],
    ["empty object: every field empty", {}, ["STANDARD BLOCKING", "0", "OFF", "Fallback switching inactive.", "never"]],
    [
      "unreadable fields count as empty",
      { total_observed: "many", reroute_armed: "yes", last_observed_at: 5 },
      ["STANDARD BLOCKING", "0", "OFF", "Fallback switching inactive.", "never"],
    ],
    ["observe", { action_mode: "observe", total_observed: 12345 }, ["OBSERVE ONLY", "12,345", "OFF", "Fallback switching inactive.", "never"]],
    [
      "the service's own label",
      { action_mode: "block", mode_label: "STANDARD BLOCKING", total_observed: 0 },
      ["STANDARD BLOCKING", "0", "OFF", "Fallback switching inactive.", "never"],
    ],
    [
      "reroute with one target",
      {
        action_mode: "reroute_same_provider_model",
        configured_reroute_providers: 1,
        total_reroute_executed: 3,
        total_reroute_failed: 1,
        last_reroute_at: ago(120),
        last_reroute_status: "fallback_blocked",
      },
      ["REROUTE SAME-PROVIDER MODEL", "0", "1 TARGET", "Exec 3 · Fail 1", "fallback still blocked · 2m ago"],
    ],
    [
      "reroute with targets from the map",
      { action_mode: "reroute_same_provider_model", provider_fallback_models: { openai: "a", xai: "b" }, total_reroute_executed: 0, total_reroute_failed: 0 },
      ["REROUTE SAME-PROVIDER MODEL", "0", "2 TARGETS", "Exec 0 · Fail 0", "never"],
    ],
    [
      "reroute with the legacy default",
      { action_mode: "reroute_same_provider_model", configured_reroute_providers: 0, fallback_model: "m", total_reroute_executed: 0, total_reroute_failed: 0 },
      ["REROUTE SAME-PROVIDER MODEL", "0", "LEGACY DEFAULT", "Exec 0 · Fail 0", "never"],
    ],
    [
      "reroute without any fallback",
      { action_mode: "reroute_same_provider_model", configured_reroute_providers: 0, fallback_model: "", total_reroute_executed: 0, total_reroute_failed: 0 },
      ["REROUTE SAME-PROVIDER MODEL", "0", "FALLBACK REQUIRED", "Exec 0 · Fail 0", "never"],
    ],
    [
      "observed last",
      { observe_override: true, last_observed_at: ago(7200) },
      ["OBSERVE ONLY", "0", "OFF", "Fallback switching inactive.", "observed · 2h ago"],
    ],
  ])("%s", (_name, raw, expected) => expect(summary(raw)).toEqual(expected));

  it.each([
    [null, "never"],
    ["garbage", "recently"],
    [ago(44), "just now"],
    [ago(59 * 60 + 59), "59m ago"],
    [ago(23 * 3600 + 3599), "23h ago"],
    [ago(3 * 86400 + 10), "3d ago"],
  ])("summary time %s", (iso, expected) => expect(summaryRelativeTime(iso, NOW)).toBe(expected));
});

describe("Flight Rules view texts", () => {
  it.each([
    [null, "never"],
    ["bad", "never"],
    [ago(0), "1s ago"],
    [ago(59), "59s ago"],
    [ago(90), "2m ago"],
    [ago(3600 * 47), "47h ago"],
    [ago(3600 * 49), "2d ago"],
  ])("age of %s", (iso, expected) => expect(relativeAge(iso, NOW)).toBe(expected));

  it("last action turns underscores into spaces", () => {
    expect(lastActionText(readFlightRulesStatus({ last_reroute_at: ago(90), last_reroute_status: "fallback_unavailable" }), NOW)).toBe(
      "fallback unavailable · 2m ago",
    );
    expect(lastActionText(readFlightRulesStatus({ last_reroute_at: ago(90) }), NOW)).toBe("executed · 2m ago");
  });

  it.each([
    ["sandbox", { action_mode: "observe" }, "SANDBOX is informational only"],
    ["live", { action_mode: "reroute_same_provider_model" }, "Reroute is selected but not armed"],
    ["live", { action_mode: "reroute_same_provider_model", fallback_model: "m" }, "Current mode is testable from Live"],
    ["live", { action_mode: "reroute_same_provider_model", provider_fallback_models: { openai: "m" } }, "Current mode is testable from Live"],
  ])("callout in %s", (mode, rules, title) => expect(statusCallout(mode, normalizeFlightRules(rules)).title).toBe(title));

  const models = [{ id: "gpt-4o-mini", name: "GPT-4o mini", tier: "economy" }];
  it.each([
    [undefined, false, ""],
    ["gpt-4o-mini", false, "gpt-4o-mini"],
    ["my-finetune", false, CUSTOM_FALLBACK],
    ["gpt-4o-mini", true, CUSTOM_FALLBACK],
  ])("picker shows %s (custom %s)", (stored, custom, expected) => expect(pickerValue(stored, models, custom)).toBe(expected));

  it("choosing options edits the provider's entry", () => {
    const draft = normalizeFlightRules({ provider_fallback_models: { openai: "x" } });
    expect(chooseFallback(draft, "openai", "").draft.provider_fallback_models).toEqual({});
    expect(chooseFallback(draft, "openai", CUSTOM_FALLBACK)).toEqual({ draft, custom: true });
    expect(chooseFallback(draft, "xai", "grok").draft.provider_fallback_models).toEqual({ openai: "x", xai: "grok" });
  });

  it("save bar title", () => {
    const status = readFlightRulesStatus({ action_mode: "block", mode_label: "STANDARD BLOCKING" });
    expect(saveBarTitle(true, normalizeFlightRules({ action_mode: "observe" }), status)).toBe("Draft OBSERVE differs from live STANDARD BLOCKING.");
    expect(saveBarTitle(false, normalizeFlightRules({}), status)).toBe("No unsaved Flight Rules changes.");
  });
});
