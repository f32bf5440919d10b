import { describe, expect, it } from "vitest";
import { promptSuggestions, suggestionViewLabel } from "./index";

const ids = (list: { id: string }[]) => list.map((s) => s.id);

describe("prompt suggestions", () => {
  it("orders the limits view's chips with a project and a demo alert posture", () => {
    const list = promptSuggestions({
      currentView: "limits",
      selectedProjectName: "Atlas",
      projectContextAvailable: true,
      notificationSummary: { posture: "demo" },
      currentBudgetAlert: null,
    });
    expect(ids(list)).toEqual([
      "limits-posture",
      "limit-headroom",
      "limit-enforcement",
      "project-posture",
      "project-limits",
      "alert-readiness-demo",
      "vexa-posture",
    ]);
    expect(list[3].prompt).toContain("For selected project Atlas, explain configured providers");
    expect(ids(promptSuggestions({ currentView: "limits", selectedProjectName: "Atlas", projectContextAvailable: true, maxChips: 4 }))).toHaveLength(4);
  });

  it.each([
    ["billing", "spend-posture"],
    ["burn", "burn-pressure"],
    ["flight_rules", "flight-rules"],
    ["control", "setup-posture"],
    ["analysis", "eval-signals"],
    ["EVALUATE ", "eval-signals"],
    ["dashboard", "page-context"],
    ["", "page-context"],
  ])("starts view %j with %s", (view, first) => {
    expect(promptSuggestions({ currentView: view })[0].id).toBe(first);
  });

  it("puts an unlabelled view id itself into the page-context prompt", () => {
    const [first] = promptSuggestions({ currentView: "orbit_lab" });
    expect(first.id).toBe("page-context");
    expect(first.prompt).toBe("Explain the available orbit_lab context using only current Vexa evidence, and call out anything that is stale or missing.");
    expect(promptSuggestions({ currentView: "unknown" })[0].prompt).toContain("available Vexa context");
    expect(promptSuggestions({})[0].prompt).toContain("available Dashboard context");
  });

  it("offers no project chips when project context is unavailable", () => {
    const list = ids(promptSuggestions({ currentView: "control", selectedProjectName: "Atlas", projectContextAvailable: false }));
    expect(list).not.toContain("project-posture");
    expect(list).toContain("project-scope");
  });

  it.each([
    [{ posture: "ready" }, { level: "warning" }, "alert-paths"],
    [{ posture: "ready" }, null, "alert-readiness"],
    [{ posture: " Demo " }, null, "alert-readiness-demo"],
    [{ posture: "unknown" }, { level: "warning" }, null],
    [null, { level: "warning" }, null],
  ])("picks the alert chip for posture %j and alert %j", (summary, alert, expected) => {
    const list = ids(promptSuggestions({ currentView: "dashboard", notificationSummary: summary, currentBudgetAlert: alert, maxChips: 20 }));
    const alertIds = list.filter((id) => id.startsWith("alert-"));
    expect(alertIds).toEqual(expected ? [expected] : []);
  });

  it.each([
    [0, 1],
    [-3, 1],
    ["x", 7],
    [undefined, 7],
    [2, 2],
  ])("returns at most max(1, %j) chips", (max, expected) => {
    const full = { currentView: "limits", selectedProjectName: "Atlas", projectContextAvailable: true, notificationSummary: { posture: "ready" } };
    expect(promptSuggestions({ ...full, maxChips: max }).length).toBe(expected);
  });

  it.each([
    ["alerts", "Terminal"],
    ["alerts_center", "Alerts"],
    ["unknown", "Vexa"],
    ["", "Vexa"],
    ["odd", "odd"],
  ])("labels view %j as %j", (view, label) => {
    expect(suggestionViewLabel(view)).toBe(label);
  });
});
