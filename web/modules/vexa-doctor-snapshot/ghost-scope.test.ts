import { describe, expect, it } from "vitest";
import { ghostScopeBadge, resolveActiveProjectIdentity, resolveGhostScope } from "./index";

const projects = { Alpha: { active: true }, "Side Quest": {} };
const HEX = "0123456789abcdef0123456789abcdef";

describe("active project identity", () => {
  it.each([
    ["the Ghost's manual project", { ghostProjectName: "Alpha" }, "known", "Alpha", "explicit_ghost_project_scope"],
    ["the cockpit's project", { cockpitProjectName: "Side Quest" }, "known", "Side Quest", "cockpit_project_scope"],
    [
      "a project path matching a configured name",
      { monitoredPage: { provider_project_url_path: `/g/g-p-${HEX}-side-quest/project` } },
      "known",
      "Side Quest",
      "configured_project_mapping",
    ],
    [
      "a safe project label",
      { monitoredPage: { provider_project_id: "g-p-zzz", provider_project_name: "Tax  2026" } },
      "known",
      "Tax 2026",
      "provider_project_metadata",
    ],
    [
      "a project slug",
      { monitoredPage: { provider_project_url_path: `/g/g-p-${HEX}-my-side-project/project` } },
      "known",
      "My Side Project",
      "provider_project_slug",
    ],
    [
      "an unmapped route",
      { monitoredPage: { provider_project_id: "g-p-zzz", provider_project_name: "!!" } },
      "unknown",
      "UNKNOWN",
      "provider_project_metadata_unmapped",
    ],
    ["nothing", {}, "none", "", "none"],
  ])("comes from %s", (_what, args, state, label, source) => {
    const identity = resolveActiveProjectIdentity({ projects, ...args });
    expect(identity).toMatchObject({ state, label, source });
    expect(identity.visible).toBe(state !== "none");
  });
});

describe("ghost scope", () => {
  it.each([
    ["overview", "auto", "", "", "overview", ""],
    ["project", "none", "", "", "unassigned", ""],
    ["project", "all", "", "", "all", ""],
    ["project", "manual", "Alpha", "", "project", ""],
    ["project", "manual", "Beta", "", "overview", "manual_project_missing"],
    ["project", "auto", "", "Alpha", "project", ""],
    ["project", "auto", "", "", "overview", "auto_no_match"],
  ])("resolves scope %s, mode %s, project %j, auto %j to %s", (ghostScope, mode, name, auto, kind, reason) => {
    const scope = resolveGhostScope({ appMode: "live", ghostScope, ghostProjectMode: mode, ghostProjectName: name, projects, autoMatchedProjectName: auto });
    expect(scope.kind).toBe(kind);
    expect(scope.reason).toBe(reason);
  });

  it("explains a manual project missing from the mode", () => {
    const scope = resolveGhostScope({ appMode: "live", ghostScope: "project", ghostProjectMode: "manual", ghostProjectName: "Alpha", projects: {} });
    const badge = ghostScopeBadge(scope);
    expect(badge.name).toBe("OVERVIEW");
    expect(badge.title).toBe("Overview: everything in LIVE — all projects plus no-project records. Alpha is not a project in LIVE, so Ghost shows Overview.");
  });

  it.each([
    ["manual", "Alpha", "MANUAL", "Alpha in LIVE. Manually selected; it persists until you change it, return to AUTO, or switch mode."],
    ["none", "", "PROJECT", "No Project: only LIVE records attributed to no project."],
    ["all", "", "PROJECT", "All Projects: every LIVE project, excluding no-project records. Overview includes those too."],
  ])("badges the %s scope", (mode, name, token, title) => {
    const badge = ghostScopeBadge(resolveGhostScope({ appMode: "live", ghostScope: "project", ghostProjectMode: mode, ghostProjectName: name, projects }));
    expect(badge.token).toBe(token);
    expect(badge.title).toBe(title);
  });

  it("names the page's project in the overview badge", () => {
    const identity = resolveActiveProjectIdentity({ projects, monitoredPage: { provider_project_url_path: `/g/g-p-${HEX}-my-side-project/project` } });
    const badge = ghostScopeBadge(resolveGhostScope({ appMode: "showcase", ghostScope: "overview", ghostProjectMode: "auto", projects }), {
      activeProject: identity,
    });
    expect(badge.title).toBe(
      "Overview: everything in SHOWCASE — all projects plus no-project records. Page project: My Side Project (provider_project_slug; awareness only, not the metric scope).",
    );
  });
});
