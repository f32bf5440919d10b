import { describe, expect, it } from "vitest";
import {
  DEFAULT_COCKPIT_DISPLAY_PREFS,
  normalizeCockpitDisplayPrefs,
  resolveProjectScopeView,
  type CockpitDisplayPrefs,
} from "../../../modules/useCockpitProjectScope/project-scope/index";
import { cellDescription, cellLabel } from "./cell-texts";
import { CONTROL_TABS, controlTab, tabNumber } from "./control-tabs";
import { DETACHED_SURFACES, surfaceDetail, surfaceInitials, surfacePill } from "./detached-surfaces";
import { cellGroupLayout, cellRow, surfaceProjection, surfaceStatusLine, surfaceSummary, toggleCell } from "./display-composer";
import { VIEW_PRESETS, activePreset, presetAppliedMessage, presetBadge, presetById, presetPatch, projectFlowRecord, projectViewOf } from "./view-presets";

const prefs = (patch: Record<string, unknown> = {}): CockpitDisplayPrefs => normalizeCockpitDisplayPrefs({ ...DEFAULT_COCKPIT_DISPLAY_PREFS, ...patch });

// Applies outcomes one after another, as the tab's saves would.
function afterToggles(surface: "strip" | "hud" | "mini" | "full", ids: string[], start = prefs()): CockpitDisplayPrefs {
  let current = start;
  for (const id of ids) {
    const outcome = toggleCell(surface, current, id);
    expect(outcome.ok, `${id}: ${outcome.message}`).toBe(true);
    current = normalizeCockpitDisplayPrefs({ ...current, ...outcome.patch });
  }
  return current;
}

describe("cell toggle violations", () => {
  const stripFull = () => afterToggles("strip", ["Defcon", "SyncStatus", "Requests"]);
  const miniLanesFull = () => afterToggles("mini", ["Defcon", "Requests"]);
  it.each([
    ["a sixth Strip cell past its five toggleable slots", "strip", stripFull, "ProjectSpend", "max", "Strip is at capacity. Turn another cell off first."],
    ["a Strip cell turned off below its minimum", "strip", () => prefs(), "Spend", "min", "Strip needs this cell to stay above its minimum."],
    ["a HUD cell turned off below its minimum", "hud", () => prefs(), "Requests", "min", "HUD needs this cell to stay above its minimum."],
    [
      "a fourth Mini metric lane",
      "mini",
      miniLanesFull,
      "Latency",
      "overflow",
      "Default Mini capacity renders up to 3 metric lanes plus compact model/source identity.",
    ],
  ] as const)("refuses %s and saves nothing", (_name, surface, start, cell, type, text) => {
    const outcome = toggleCell(surface, start(), cell);
    expect(outcome.ok).toBe(false);
    expect(outcome.violations[0]).toEqual({ type, text });
    expect(outcome.message.startsWith(text)).toBe(true);
  });

  it("never applies the capacity rule to Mini, whose lanes decide instead", () => {
    const outcome = toggleCell("mini", prefs(), "Defcon");
    expect(outcome).toMatchObject({ ok: true, on: true, patch: { showDefcon__mini: true }, message: "Enabled DEFCON" });
  });

  it("turns a Full cell off with its own surface key only", () => {
    expect(toggleCell("full", prefs(), "Runway")).toMatchObject({ ok: true, on: false, patch: { showRunway__full: false }, message: "Disabled Budget Runway" });
  });

  it("shows the refusal on the row: disabled, its text as the reason and the tooltip", () => {
    const start = stripFull();
    const entry = surfaceProjection("strip", start).entries.find((e) => e.id === "ProjectSpend");
    expect(entry).toBeDefined();
    const row = cellRow("strip", start, entry!, null);
    expect(row).toMatchObject({ disabled: true, button: "FULL" });
    const required = cellRow("strip", prefs(), surfaceProjection("strip", prefs()).entries.find((e) => e.id === "Spend")!, null);
    expect(required).toMatchObject({ disabled: true, button: "REQUIRED", reason: "Strip needs this cell to stay above its minimum." });
  });
});

describe("Mini model exclusivity", () => {
  it("turns both explicit model cells off in the same save as the shared one on", () => {
    const withApi = afterToggles("mini", ["ApiActiveModel", "FrontierActiveModel"]);
    const outcome = toggleCell("mini", withApi, "CurrentModel");
    expect(outcome.ok).toBe(true);
    expect(outcome.patch).toEqual({ showCurrentModel__mini: true, showApiActiveModel__mini: false, showFrontierActiveModel__mini: false });
    expect(outcome.message).toBe("Enabled Shared Active Model (API/Zodovira off)");
  });

  it.each(["ApiActiveModel", "FrontierActiveModel"])("turns the shared model off with %s on", (id) => {
    const outcome = toggleCell("mini", prefs(), id);
    expect(outcome.patch).toEqual({ [`show${id}__mini`]: true, showCurrentModel__mini: false });
    expect(outcome.message).toBe(`Enabled ${cellLabel(id)} (Shared off)`);
  });

  it("keeps other surfaces' model cells independent", () => {
    expect(toggleCell("hud", prefs(), "ApiActiveModel").patch).toEqual({ showApiActiveModel__hud: true });
  });
});

describe("active preset detection", () => {
  const scopeOf = (mode: string, projectName = "", projects: Record<string, unknown> = {}) =>
    resolveProjectScopeView(projects, { mode, projectName, appMode: "showcase" }, "showcase");

  it.each(VIEW_PRESETS.map((p) => [p.id]))("reads %s as active right after it is applied", (id) => {
    const preset = presetById(id)!;
    const applied = prefs(presetPatch(preset, prefs(), "all"));
    expect(activePreset(applied, "all")?.id).toBe(id);
  });

  it("reads the defaults, which no preset matches, as a custom override", () => {
    expect(activePreset(prefs(), "global")).toBeNull();
    expect(presetBadge(null)).toBe("CUSTOM OVERRIDE");
  });

  it("turns to a custom override after one cell is edited", () => {
    const applied = prefs(presetPatch(presetById("guardrails")!, prefs(), "global"));
    expect(presetBadge(activePreset(applied, "global"))).toBe("GUARDRAILS ACTIVE");
    const edited = prefs({ ...applied, ...toggleCell("full", applied, "Requests").patch });
    expect(activePreset(edited, "global")).toBeNull();
  });

  it("matches Project-Focused only for the project view it was applied in", () => {
    const applied = prefs(presetPatch(presetById("project_focused")!, prefs(), "project"));
    expect(presetBadge(activePreset(applied, "project"))).toBe("PROJECT-FOCUSED · PROJECT VIEW");
    expect(activePreset(applied, "all")).toBeNull();
  });

  it.each([
    ["global", "global"],
    ["all", "all"],
    ["project", "project"],
  ] as const)("maps a %s scope to the %s view", (mode, view) => {
    expect(projectViewOf(scopeOf(mode, mode === "project" ? "atlas" : "", { atlas: { active: true } }))).toBe(view);
  });
});

describe("project-view flow records", () => {
  const projects = { atlas: { active: true, spent: 12 }, borealis: { active: false } };
  const view = (mode: string, projectName = "", list: Record<string, unknown> = projects) =>
    resolveProjectScopeView(list, { mode, projectName, appMode: "showcase" }, "showcase");

  it.each([
    ["inactive", false, view("global"), "PROJECT PRESET", "Project-Focused available", "APPLY PROJECT VIEW", "PROJECT TARGET", "#94A3B8"],
    ["inactive without projects", false, view("global", "", {}), "PROJECT PRESET", "Project-Focused available", "APPLY PROJECT VIEW", "NO PROJECTS", "#94A3B8"],
    ["global", true, view("global"), "GLOBAL · ACTIVE", "Global overall view", "REAPPLY GLOBAL VIEW", "PROJECT TARGET", "#A5B4FC"],
    ["all projects", true, view("all"), "ALL PROJECTS · ACTIVE", "All Projects project view", "REAPPLY PROJECT VIEW", "PROJECT TARGET", "#7DD3FC"],
    ["one project", true, view("project", "atlas"), "SINGLE PROJECT · ACTIVE", "atlas in focus", "REAPPLY PROJECT VIEW", "PROJECT TARGET", "#6EE7B7"],
    [
      "single without a choice",
      true,
      view("project"),
      "SINGLE PROJECT · NO PROJECT",
      "No project selected yet",
      "REAPPLY PROJECT VIEW",
      "SELECT PROJECT",
      "#FDBA74",
    ],
    [
      "single without projects",
      true,
      view("project", "", {}),
      "SINGLE PROJECT · NO PROJECT",
      "No projects available",
      "REAPPLY PROJECT VIEW",
      "NO PROJECTS",
      "#FDBA74",
    ],
  ] as const)("%s", (_name, active, scope, chip, title, action, picker, tone) => {
    expect(projectFlowRecord(active, scope)).toMatchObject({ chip, title, action, picker, tone });
  });

  it("names the project in the detail and the applied message", () => {
    const scope = view("project", "atlas");
    expect(projectFlowRecord(true, scope).detail).toBe("Project-Focused is scoped to atlas. Choosing another project reapplies the same view immediately.");
    expect(presetAppliedMessage(presetById("project_focused")!, scope)).toEqual({
      text: "Applied Project-Focused. Project view is now scoped to atlas.",
      tone: "violet",
    });
    expect(presetAppliedMessage(presetById("project_focused")!, view("project")).tone).toBe("amber");
    expect(presetAppliedMessage(presetById("traffic_watch")!, scope).text).toBe("Applied Traffic Watch as a curated Strip, HUD, Mini, and Full layout.");
  });
});

describe("surface summaries and status lines", () => {
  it("reads the edited surface's capacity, and its last toggle message first", () => {
    const strip = surfaceSummary(surfaceProjection("strip", prefs()));
    expect(strip).toMatchObject({ capacityLabel: "OPEN", readout: "4/6", lanes: "4 rendered lanes", extra: "+ 1 fixed" });
    expect(surfaceStatusLine(strip, null).text).toBe("Editing Strip · 4/6 rendered");
    expect(surfaceStatusLine(strip, { surface: "strip", text: "Enabled DEFCON", ok: true })).toEqual({ text: "Enabled DEFCON", tone: "green" });
    expect(surfaceStatusLine(strip, { surface: "hud", text: "Enabled DEFCON", ok: true }).text).toBe("Editing Strip · 4/6 rendered");
    expect(surfaceSummary(surfaceProjection("full", prefs())).readout).toBe("9/ALL");
  });

  it("lays out groups with the last one as a footer and the rest by weight", () => {
    const layout = cellGroupLayout(surfaceProjection("hud", prefs()));
    expect(layout.footer?.category.id).toBe("meta");
    const ids = layout.columns.map((c) => c.map((g) => g.category.id));
    expect(ids.flat().sort()).toEqual(["core", "model", "posture", "rate"]);
    expect(ids[0][0]).toBe("model");
  });
});

describe("cell texts", () => {
  const scope = (mode: string, projectName = "") =>
    resolveProjectScopeView({ atlas: { active: true, spent: 3 } }, { mode, projectName, appMode: "showcase" }, "showcase");
  it.each([
    ["ProjectSpend", "strip", scope("all"), "Single-project spend only. Switch Project View to Single Project to use this cell."],
    ["ProjectSpend", "strip", scope("project", "atlas"), "Project spend only for atlas."],
    ["ProjectSpend", "strip", null, "Project spend requires a cockpit project scope."],
    ["CurrentModel", "mini", null, "Shared single-source model readout. Auto-off when API or Zodovira is enabled."],
    ["CurrentModel", "hud", null, "Arbitrated active model identity."],
    ["LatestCallCost", "hud", null, "Available for this surface."],
  ] as const)("%s on %s", (id, surface, view, text) => {
    expect(cellDescription(id, surface, false, view)).toBe(text);
  });
  it.each([
    ["FrontierStatus", "FRONTIER LINK", "Zodovira Link"],
    ["KillSwitch", "KILL", "Kill"],
    ["LatestCallCost", "LAST CALL", "Last Call"],
  ])("labels %s", (id, label, text) => {
    expect(cellLabel(id, label)).toBe(text);
  });
});

describe("tabs and detached surfaces", () => {
  it("numbers seven tabs and reads an unknown id as the first", () => {
    expect(CONTROL_TABS.map((t, i) => tabNumber(i))).toEqual(["01", "02", "03", "04", "05", "06", "07"]);
    expect(controlTab("nope").id).toBe("surfaces");
  });

  it.each([
    ["no selection, nothing open", null, {}, null, true, "Mini Cockpit", "READY SURFACE", "CLOSED", "Open ready"],
    ["the first open one", null, { halo: true }, null, true, "HALO", "OPEN SURFACE", "OPEN", "Close ready"],
    ["the selected one while it toggles", "ghost", { halo: true }, "ghost", true, "Ghost", "SELECTED SURFACE", "UPDATING", "Open ready"],
    ["outside the shell", "assistant", {}, null, false, "Vexa Assistant", "SELECTED SURFACE", "UNAVAILABLE", "Desktop app"],
  ] as const)("details %s", (_name, selected, open, busy, shell, label, kicker, status, action) => {
    const d = surfaceDetail({ selected, open, busy, shell });
    expect([d.surface.label, d.kicker, d.status.text, d.action]).toEqual([label, kicker, status, action]);
  });

  it("reads pills and initials", () => {
    expect([surfacePill(false, true), surfacePill(true, true), surfacePill(true, false)]).toEqual(["UNAVAILABLE", "OPEN", "CLOSED"]);
    expect(DETACHED_SURFACES.map((s) => surfaceInitials(s.label))).toEqual(["MC", "FC", "G", "H", "VA"]);
  });
});
