import { describe, expect, it } from "vitest";
import { normalizeProjectScope, projectScopesEqual } from "./scope-record";
import { resolveProjectScopeView } from "./scope-view";
import { projectOverviewTotals, projectScopeBadge, projectSpendCell } from "./scope-presenters";
import { scopeFromUpdate, scopeKeptForMode } from "./useCockpitProjectScope";

describe("normalizeProjectScope", () => {
  it.each([
    ["  Apollo  ", { mode: "project", projectName: "Apollo", appMode: "" }],
    ["", { mode: "project", projectName: "", appMode: "" }],
    [undefined, { mode: "global", projectName: "", appMode: "" }],
    [null, { mode: "global", projectName: "", appMode: "" }],
    [{ mode: "ALL" }, { mode: "global", projectName: "", appMode: "" }],
    [
      { mode: "ALL", projectName: "Apollo" },
      { mode: "project", projectName: "Apollo", appMode: "" },
    ],
    [
      { mode: "all", projectName: "Apollo" },
      { mode: "all", projectName: "Apollo", appMode: "" },
    ],
    [
      { projectName: 7, appMode: " SandBox " },
      { mode: "global", projectName: "", appMode: "sandbox" },
    ],
    [
      { mode: "project", appMode: "demo" },
      { mode: "project", projectName: "", appMode: "" },
    ],
  ])("%j", (input, expected) => expect(normalizeProjectScope(input)).toEqual(expected));

  it("compares normalised scopes", () => {
    expect(projectScopesEqual({ projectName: " A " }, "A")).toBe(true);
    expect(projectScopesEqual({ projectName: "A", appMode: "live" }, "A")).toBe(false);
  });
});

const projects = {
  zeta: { active: false, spent: 4, spendVerified: true, limit: 10 },
  alpha: { active: true, spent: 12, limit: 20, color: "#fff" },
  beta: { active: true, spent: "3", spend_source: "verified", limit: 5 },
};

describe("resolveProjectScopeView", () => {
  it("orders active projects first, then by name", () => {
    expect(resolveProjectScopeView(projects, {}).projectNames).toEqual(["alpha", "beta", "zeta"]);
  });

  it.each([
    ["global", {}, "live", { selectionState: "global", projectSpendStatus: "no_scope" }],
    ["all", { mode: "all" }, "live", { selectionState: "all", projectSpendStatus: "all_projects", isAllProjects: true }],
    ["missing project", "nope", "live", { selectionState: "missing", detail: "nope is unavailable in the current mode." }],
    ["unverified live spend", "alpha", "live", { selectionState: "selected", projectSpendStatus: "unverified", projectSpend: null }],
    [
      "the same project in showcase",
      { projectName: "alpha", appMode: "showcase" },
      "showcase",
      { projectSpendStatus: "available", projectSpend: 12, projectBudgetRemaining: 8 },
    ],
    ["verified by its source", "beta", "live", { projectSpendStatus: "available", projectSpend: 3, projectBudgetRemaining: 2 }],
    [
      "no project chosen",
      { mode: "project" },
      "live",
      { selectionState: "none", detail: "Single Project is ready. Choose a project to bring scoped cells online." },
    ],
    ["scope from another mode", { projectName: "alpha", appMode: "sandbox" }, "live", { scopeFromOtherMode: true, selectionState: "global" }],
  ])("%s", (_name, scope, appMode, expected) => {
    expect(resolveProjectScopeView(projects, scope, appMode)).toMatchObject(expected);
  });

  it("sums verified spend and marks the total partial when a project is skipped", () => {
    const view = resolveProjectScopeView({ a: { spent: 2, limit: 5 }, b: { spent: 3, limit: 5 }, c: { limit: 5 } }, { mode: "all" }, "showcase");
    expect(view).toMatchObject({
      allProjectsSpendStatus: "partial",
      allProjectsSpend: 5,
      allProjectsSpendSkippedCount: 1,
      allProjectsBudgetLimit: 15,
      allProjectsBudgetRemainingAvailable: false,
      allProjectsBudgetRemaining: null,
    });
  });

  it.each([
    ["no projects", {}, "live", { allProjectsSpendStatus: "no_projects", allProjectsBudgetLimitStatus: "no_projects" }],
    ["only unverified live spend", { a: { spent: 2 } }, "live", { allProjectsSpendStatus: "unverified", allProjectsSpend: null }],
    ["no numeric spend", { a: { spent: "" } }, "live", { allProjectsSpendStatus: "unavailable", allProjectsBudgetLimitStatus: "unavailable" }],
    ["every spend verified", { a: { spent: 2, limit: 10 } }, "sandbox", { allProjectsSpendStatus: "available", allProjectsBudgetRemaining: 8 }],
  ])("all-projects totals: %s", (_name, map, appMode, expected) => {
    expect(resolveProjectScopeView(map, { mode: "all" }, appMode)).toMatchObject(expected);
  });
});

describe("scope presenters", () => {
  it.each([
    ["no project cell", {}, false, { active: false, value: "All operator metrics" }],
    ["global", {}, true, { active: false, value: "Overall totals" }],
    ["all", { mode: "all" }, true, { value: "All Projects", color: "#7DD3FC" }],
    ["one project", "alpha", true, { value: "alpha", color: "#6EE7B7" }],
    ["no project", { mode: "project" }, true, { value: "No Project", color: "#FDBA74" }],
  ])("badge: %s", (_name, scope, cells, expected) => {
    expect(projectScopeBadge(resolveProjectScopeView(projects, scope), cells)).toMatchObject(expected);
  });

  it.each([
    ["alpha", "live", { state: "unverified", value: "LIVE N/A" }],
    [{ projectName: "alpha", appMode: "showcase" }, "showcase", { state: "available", value: "$12.00", amount: 12 }],
    ["nope", "live", { state: "no_project", value: "NO PROJECT" }],
    [{ projectName: "x", appMode: "showcase" }, "showcase", { state: "unavailable", value: "NO DATA" }],
  ])("spend cell for %j in %s", (scope, appMode, expected) => {
    const map = { ...projects, x: { active: true } };
    expect(projectSpendCell(resolveProjectScopeView(map, scope, appMode))).toMatchObject(expected);
  });

  const base = { projectsTotal: 30, projectsTotalAvailable: true, projectsTotalPartial: false, projectCount: 2, attributed: 40 };
  it.each([
    ["live", { appMode: "live", total: 100 }, { overview: 100, overviewBasis: "live_total", unassigned: null, unassignedBasis: "live_unattributed" }],
    ["live unknown", { appMode: "live", total: "" }, { overview: null, overviewBasis: "unknown" }],
    ["demo unknown total", { appMode: "showcase", total: true }, { overview: null, unassigned: null, unassignedBasis: "unknown" }],
    ["no projects", { appMode: "showcase", total: 100, projectCount: 0 }, { overview: 100, overviewBasis: "no_projects", unassigned: 100 }],
    [
      "partial projects",
      { appMode: "sandbox", total: 100, projectsTotalPartial: true },
      { overview: null, overviewBasis: "projects_unavailable", unassigned: 60 },
    ],
    ["simulated", { appMode: "sandbox", total: 100 }, { overview: 90, overviewBasis: "simulated_all", unassigned: 60 }],
  ])("overview totals: %s", (_name, input, expected) => {
    expect(projectOverviewTotals({ ...base, ...input })).toMatchObject(expected);
  });
});

describe("scope updates", () => {
  it.each([
    ["Apollo", "sandbox", { mode: "project", projectName: "Apollo", appMode: "sandbox" }],
    ["", "live", { mode: "global", projectName: "", appMode: "live" }],
    [{ mode: "all", appMode: "showcase" }, "live", { mode: "all", projectName: "", appMode: "showcase" }],
  ])("%j on a %s page", (value, mode, expected) => expect(scopeFromUpdate(value, mode)).toEqual(expected));

  it.each([
    [{ mode: "project", projectName: "A", appMode: "showcase" }, "live", false],
    [{ mode: "project", projectName: "A", appMode: "live" }, "live", true],
    [{ mode: "global", projectName: "", appMode: "showcase" }, "live", true],
    [{ mode: "all", projectName: "", appMode: "" }, "live", false],
  ] as const)("%j kept in %s: %s", (scope, mode, kept) => expect(scopeKeptForMode(scope, mode)).toBe(kept));
});
