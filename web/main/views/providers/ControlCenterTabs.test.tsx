// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { render } from "preact";
import { act } from "preact/test-utils";
import { domRoot } from "../../../tests/unit-support/dom-root";
import type { ProofLane } from "../../alerts/proof-lanes";
import { normalizeSettings } from "../../settings/settings-record";
import { alertsCardChips } from "./alerts-card";
import { ControlCenterTabs, type ControlCenterTabsProps } from "./ControlCenterTabs";
import type { VaultState } from "./useVault";

const root = domRoot();

const lane = (key: ProofLane["key"], label: string, tone: string): ProofLane => ({
  key,
  lane: key,
  title: key,
  testHint: "",
  state: "s",
  label,
  tone,
  detail: "",
});
const LANES = [lane("live_spend_warning", "NOT PROVEN YET", "#94A3B8"), lane("provider_delivery", "DELIVERY NOT PROVEN", "#FCD34D")];

function showBudget(extra: Partial<ControlCenterTabsProps> = {}) {
  const props: ControlCenterTabsProps = {
    appMode: "live",
    settings: normalizeSettings({}),
    backgroundStatus: null,
    vault: {} as VaultState,
    store: null,
    snapshot: null,
    cycleTexts: { window: "Current local calendar month", nextReset: "Jan 1 · 12:00 AM", timeZone: "Europe/Berlin (CET)" },
    updateSetting: async () => true,
    saveLimitSettings: async () => null,
    refreshStatus: async () => {},
    enforcementHint: { show: false, maybeExplain: () => {}, dismiss: () => {} },
    navigate: () => {},
    only: "budget",
    proofLanes: LANES,
    deliveryTruthLabel: "",
    ...extra,
  };
  act(() => render(<ControlCenterTabs {...props} />, root()));
}

describe("the Alerts & Budget tab", () => {
  it("states the Vexa month's window, next reset and time zone under the monthly semantics", () => {
    showBudget();
    const text = root().querySelector(".cc-semantics")?.textContent ?? "";
    expect(text).toContain("Window: Current local calendar month");
    expect(text).toContain("Next reset: Jan 1 · 12:00 AM");
    expect(text).toContain("Timezone: Europe/Berlin (CET)");
  });

  it("shows the Alerts card's chips", () => {
    showBudget({ deliveryTruthLabel: "DELIVERY NOT PROVEN" });
    const chips = [...root().querySelectorAll(".cc-alerts-chips span")].map((c) => c.textContent);
    expect(chips).toEqual(["BACKGROUND N/A", "LIVE PROOF · NOT PROVEN YET", "CHANNELS · DELIVERY NOT PROVEN", "DELIVERY NOT PROVEN"]);
  });
});

describe("Traffic Control's project lines", () => {
  // The line reads "$<spent or 0> / $<limit>" in money; a limit the record
  // does not hold is unknown.
  it.each([
    ["a spend and a limit", { spent: 12.5, limit: 100 }, "ACTIVE — $12.50 / $100.00"],
    ["a demo spend grown by ticks", { spent: 162.40144152668182, limit: 480 }, "ACTIVE — $162.40 / $480.00"],
    ["a spend under a cent", { spent: 0.004, limit: 10 }, "ACTIVE — <$0.01 / $10.00"],
    ["a zero spend", { spent: 0, limit: 10 }, "ACTIVE — $0.00 / $10.00"],
    ["no spend", { limit: 10 }, "ACTIVE — $0.00 / $10.00"],
    ["figures stored as text", { spent: "3", limit: "25" }, "ACTIVE — $3.00 / $25.00"],
    ["no limit", { spent: 3 }, "ACTIVE — $3.00 / —"],
    ["an unreadable limit", { spent: 3, limit: null }, "ACTIVE — $3.00 / —"],
    ["a killed project", { spent: 3, limit: 10, active: false }, "KILLED (TRAFFIC BLOCKED)"],
  ])("with %s", (_name, project, text) => {
    showBudget({ only: "traffic", snapshot: { state: { projects: { Atlas: project } } } as never });
    expect(root().querySelector(".cc-project-state")?.textContent).toBe(text);
  });
});

describe("the Alerts card's chips", () => {
  it.each([
    [false, true, "BACKGROUND N/A", "#94A3B8"],
    [true, true, "BACKGROUND ON", "#67E8F9"],
    [true, false, "BACKGROUND OFF", "#94A3B8"],
  ])("in the shell %s with background monitoring %s: %s", (desktopShell, backgroundMonitoring, label, color) => {
    const [background, ...rest] = alertsCardChips({ desktopShell, backgroundMonitoring, lanes: LANES, truthLabel: "" });
    expect(background).toEqual({ label, color });
    expect(rest).toEqual([
      { label: "LIVE PROOF · NOT PROVEN YET", color: "#94A3B8" },
      { label: "CHANNELS · DELIVERY NOT PROVEN", color: "#FCD34D" },
    ]);
  });
});
