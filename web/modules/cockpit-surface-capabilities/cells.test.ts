import { describe, expect, it } from "vitest";
import { normalizeCockpitDisplayPrefs, type CockpitSurface } from "../useCockpitProjectScope/display-prefs/index";
import {
  CELL_CATALOGUE,
  cellsOfferedOn,
  cellValues,
  fullShellDescriptor,
  miniShellDescriptor,
  planSurfaceCells,
  projectSurfaceCells,
  signalState,
  toggleSurfaceCell,
} from "./index";

function prefsWith(surface: CockpitSurface, on: string[], extra: Record<string, unknown> = {}) {
  const record: Record<string, unknown> = { ...extra };
  for (const cell of cellsOfferedOn(surface)) record[`show${cell.id}__${surface}`] = on.includes(cell.id);
  return normalizeCockpitDisplayPrefs(record);
}

describe("cell catalogue", () => {
  it("holds the 23 cells with per-surface offers", () => {
    expect(CELL_CATALOGUE).toHaveLength(23);
    expect(cellsOfferedOn("strip").map((c) => c.id)).toEqual(["CurrentModel", "Spend", "Velocity", "ProjectSpend", "Defcon", "SyncStatus", "Requests"]);
    expect(cellsOfferedOn("full").some((c) => c.id === "SyncStatus")).toBe(false);
  });

  it.each([
    ["strip", 1, 3, 5],
    ["hud", 2, 3, 6],
    ["mini", 0, 3, 6],
    ["full", 0, 6, Number.POSITIVE_INFINITY],
  ] as const)("%s has %i structural slots and its rule less them", (surface, structural, min, max) => {
    const plan = planSurfaceCells(surface, normalizeCockpitDisplayPrefs({}));
    expect(plan.structural).toHaveLength(structural);
    expect(plan.minimum).toBe(min);
    expect(plan.maximum).toBe(max);
  });
});

describe("capacity rules", () => {
  it("pads Strip to its minimum when every toggleable is off, and refuses the last removal", () => {
    const plan = planSurfaceCells("strip", prefsWith("strip", []));
    expect(plan.visibleCount).toBe(4);
    expect(plan.enforced.map((c) => c.id)).toEqual(["Spend", "Velocity", "ProjectSpend"]);
    const three = prefsWith("strip", ["Spend", "Velocity", "Defcon"]);
    expect(toggleSurfaceCell("strip", three, "Spend", false)).toEqual({ ok: false, reason: "Strip must stay above minimum visible cells." });
  });

  it("refuses a cell past HUD's maximum and allows one below it", () => {
    const six = prefsWith("hud", ["Spend", "Requests", "RPM", "TPM", "Latency", "Runway"]);
    expect(toggleSurfaceCell("hud", six, "Defcon", true)).toEqual({ ok: false, reason: "HUD is at capacity." });
    const five = prefsWith("hud", ["Spend", "Requests", "RPM", "TPM", "Latency"]);
    expect(toggleSurfaceCell("hud", five, "Defcon", true)).toEqual({ ok: true, patch: { showDefcon__hud: true } });
  });

  it("lets the Mini shared model cell and the explicit model cells exclude each other", () => {
    const prefs = prefsWith("mini", ["Spend", "RPM", "TPM"]);
    expect(toggleSurfaceCell("mini", prefs, "CurrentModel", true)).toEqual({
      ok: true,
      patch: { showCurrentModel__mini: true, showApiActiveModel__mini: false, showFrontierActiveModel__mini: false },
    });
    expect(toggleSurfaceCell("mini", prefs, "ApiActiveModel", true)).toEqual({
      ok: true,
      patch: { showApiActiveModel__mini: true, showCurrentModel__mini: false },
    });
  });

  it("renders every selected cell on Full, which has no maximum", () => {
    const ids = cellsOfferedOn("full")
      .filter((c) => c.id !== "CurrentModel" && c.id !== "SourceBadge")
      .map((c) => c.id);
    const projection = projectSurfaceCells("full", prefsWith("full", ids));
    expect(projection.counts.overflow).toBe(0);
    expect(projection.rendered.map((e) => e.id)).toEqual(expect.arrayContaining(ids));
  });

  it("marks unselected Strip cells full once the maximum is reached, and the overflow past it", () => {
    const projection = projectSurfaceCells("strip", prefsWith("strip", ["Spend", "Velocity", "ProjectSpend", "Defcon", "SyncStatus", "Requests"]));
    expect(projection.entries.find((e) => e.id === "Requests")).toMatchObject({ state: "overflow", rendered: false });
    expect(projection.capacityState).toBe("overflow");
  });
});

describe("projection de-duplication", () => {
  it.each([
    ["RPM backed by the same field as Requests", { Requests: "total_requests", RPM: "total_requests" }, "deduped"],
    ["RPM with its own field", { Requests: "total_requests", RPM: "rpm" }, "rendered"],
    ["RPM with no backing given", {}, "rendered"],
  ])("on HUD: %s", (_name, backings, state) => {
    const projection = projectSurfaceCells("hud", prefsWith("hud", ["Requests", "RPM", "Spend", "TPM", "Latency"]), undefined, { slotBackingsById: backings });
    expect(projection.entries.find((e) => e.id === "RPM")?.state).toBe(state);
  });

  it("suppresses the shared model summary on HUD while an explicit model cell renders", () => {
    const projection = projectSurfaceCells("hud", prefsWith("hud", ["ApiActiveModel", "Spend", "Requests", "RPM"]));
    expect(projection.entries.find((e) => e.id === "CurrentModel")?.state).toBe("deduped");
  });

  it("keeps one spend readout when two spend cells resolve to the same value", () => {
    const projection = projectSurfaceCells("full", prefsWith("full", ["Spend", "DailySpend", "Requests", "RPM"]), undefined, {
      spendIdentitiesById: { Spend: "daily:$4.00", DailySpend: "daily:$4.00" },
    });
    expect(projection.entries.find((e) => e.id === "Spend")?.state).toBe("rendered");
    expect(projection.entries.find((e) => e.id === "DailySpend")?.state).toBe("deduped");
  });
});

describe("Mini forms", () => {
  it("renders three metric lanes beside the model lane in the default form and overflows the fourth", () => {
    const projection = projectSurfaceCells("mini", prefsWith("mini", ["CurrentModel", "Spend", "DailySpend", "RPM", "TPM", "Latency"]), undefined, {
      spendValuesById: { Spend: "$10.00", DailySpend: "$2.00" },
    });
    const state = (id: string) => projection.entries.find((e) => e.id === id)?.state;
    expect([state("CurrentModel"), state("Spend"), state("DailySpend"), state("RPM"), state("TPM"), state("Latency")]).toEqual([
      "rendered",
      "rendered",
      "rendered",
      "rendered",
      "rendered",
      "overflow",
    ]);
    expect(projection.renderedCount).toBe(4);
    expect(projection.capacity).toEqual({ rendered: 4, capacity: 4 });
  });

  it.each([
    ["vector", "RPM", "intrinsic"],
    ["vector", "Spend", "intrinsic"],
    ["aperture", "TokensTotal", "unsupported"],
    ["aperture", "RPM", "deduped"],
    ["horizon", "Defcon", "rendered"],
    ["prism", "Defcon", "selectable"],
  ])("%s Mini gives %s the state %s", (form, id, state) => {
    const prefs = normalizeCockpitDisplayPrefs({ miniVisualForm: form, showTokensTotal__mini: true, showRequests__mini: true, showRPM__mini: true });
    expect(projectSurfaceCells("mini", prefs).entries.find((e) => e.id === id)?.state).toBe(state);
  });
});

describe("cell values and signal state", () => {
  it("reads a disconnected frontier link as offline and not ready", () => {
    const [value] = cellValues(
      [{ id: "FrontierStatus", label: "FRONTIER LINK" }],
      { frontierStatus: { label: "FRONTIER LINK DISCONNECTED" } },
      { liveTelemetry: true },
    );
    expect(value.value).toBe("OFFLINE");
    expect(signalState({ appMode: "live", frontierStatusLabel: "FRONTIER LINK DISCONNECTED" }).frontier.visible).toBe(false);
    expect(signalState({ appMode: "live", frontierStatusLabel: "FRONTIER LINK CONNECTED" }).frontier.label).toBe("Zodovira connection ready");
  });

  it.each([
    [{ defconLevel: 3 }, "warning", "Elevated DEFCON posture"],
    [{ defconLevel: 2 }, "critical", "Critical DEFCON posture"],
    [{ killSwitchActive: true, defconLevel: 5 }, "critical", "Kill switch active"],
    [{ budgetAlert: { level: "warning" as const }, defconLevel: 5 }, "warning", "Budget warning active"],
    [{ defconLevel: 5 }, null, "No active alert overlay"],
  ])("alert overlay for %o", (input, level, label) => {
    const alert = signalState({ appMode: "live", ...input }).alert;
    expect([alert.level, alert.label]).toEqual([level, label]);
  });

  it("shows unknown cells as -- and never as zero", () => {
    const values = cellValues(
      [
        { id: "Spend", label: "SPEND" },
        { id: "DailySpend", label: "DAILY" },
      ],
      { totalSpend: null, dailySpend: null },
      { liveTelemetry: true },
    );
    expect(values.map((v) => v.value)).toEqual(["--", "--"]);
  });
});

describe("shell descriptors", () => {
  it("gives clear-glass Mini no material classes and its alphas", () => {
    const d = miniShellDescriptor({ cockpitMiniShellMaterial: "clear-glass" });
    expect([d.classNames, d.readability, d.alphas]).toEqual([[], "clear", { core: 0.2, mid: 0.14, deep: 0.18 }]);
  });

  it("gives crystal Mini in the horizon form its classes and radius", () => {
    const d = miniShellDescriptor({ cockpitMiniShellMaterial: "crystal-lens", cockpitAppearanceBorder: "glow_edge", miniVisualForm: "horizon" });
    expect(d.classNames).toEqual(["vexa-mini-material", "vexa-mini-form-horizon", "vexa-mini-bg-liquid", "vexa-mini-border-glow-edge"]);
    expect(d.borderRadius).toBe(14);
  });

  it("clamps the Full opacity and names the aperture form aura", () => {
    const d = fullShellDescriptor({ fullVisualForm: "aperture" }, {}, null, 0.3);
    expect([d.opacity, d.coreAlpha, d.borderRadius]).toEqual([0.42, 0.88, 14]);
    expect(d.classNames).toContain("vexa-full-form-aura");
  });
});
