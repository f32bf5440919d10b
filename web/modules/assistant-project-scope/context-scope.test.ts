import { describe, expect, it } from "vitest";
import {
  buildSnapshot,
  contextHint,
  contextStateText,
  effectiveMode,
  isOlder,
  localReading,
  pageContextPacket,
  pageName,
  readSnapshot,
  readingView,
  sameReading,
} from "./context-snapshot";
import { projectEvidencePacket } from "./evidence";
import { projectOptionsOf, resolveProjectScope } from "./scope";

const NOW = 1_800_000_000_000;
const snap = (over: Record<string, unknown>) => ({ current_page: "Limits", last_known_page: "limits", app_mode: "Showcase", updated_at: NOW - 1000, ...over });

describe("context snapshot record", () => {
  it("names the view before the assistant while the assistant is shown", () => {
    const s = buildSnapshot({ currentView: "assistant", lastNonAssistantView: "burn", appMode: "live", now: NOW, visibilityState: "hidden", focused: false });
    expect(s).toEqual({
      version: 1,
      source: "main_window",
      current_page: "assistant",
      last_known_page: "burn",
      app_mode: "live",
      updated_at: NOW,
      visibility_state: "hidden",
      focused: false,
    });
    expect(buildSnapshot({ currentView: "", lastNonAssistantView: "", appMode: "live", now: NOW, visibilityState: null, focused: null })).toMatchObject({
      current_page: "dashboard",
      last_known_page: "dashboard",
      visibility_state: "unknown",
    });
  });
});

describe("snapshot reading", () => {
  it("reads a fresh snapshot as current", () => {
    expect(readSnapshot(snap({}), NOW)).toEqual({
      status: "current",
      currentPage: "limits",
      lastKnownPage: "limits",
      appMode: "showcase",
      stale: false,
      updatedAt: NOW - 1000,
      ageMs: 1000,
      source: "main_window_snapshot",
      detail: "fresh main-window snapshot",
    });
  });

  it("reads a snapshot 16 s old as stale and last-known", () => {
    const r = readSnapshot(snap({ updated_at: NOW - 16000 }), NOW)!;
    expect(r).toMatchObject({ status: "last_known", currentPage: "", stale: true });
    expect(contextHint(r)).toBe("stale main-window snapshot; age 16s");
    expect(contextStateText(r)).toBe("Stale / last-known");
  });

  it.each([[{ updated_at: undefined }], [{ updated_at: "soon" }], [{ updated_at: NOW + 5001 }]])("never reads %j as current", (over) => {
    const r = readSnapshot(snap(over), NOW)!;
    expect(r).toMatchObject({ status: "last_known", updatedAt: null, ageMs: null, detail: "snapshot missing timestamp" });
  });

  it("accepts a clock a little ahead", () => {
    expect(readSnapshot(snap({ updated_at: NOW + 4000 }), NOW)).toMatchObject({ status: "current", ageMs: 0 });
  });

  it.each([null, "text", [1]])("reads %j as no snapshot", (value) => {
    expect(readSnapshot(value, NOW)).toBeNull();
  });

  it("orders readings by time, an untimed one blocking nothing", () => {
    const older = readSnapshot(snap({ updated_at: NOW - 3000 }), NOW)!;
    const newer = readSnapshot(snap({ updated_at: NOW - 1000 }), NOW)!;
    const ahead = readSnapshot(snap({ updated_at: NOW + 60_000 }), NOW)!;
    expect(isOlder(older, newer)).toBe(true);
    expect(isOlder(newer, older)).toBe(false);
    expect(isOlder(older, ahead)).toBe(false);
    expect(isOlder(ahead, newer)).toBe(true);
    expect(isOlder(newer, null)).toBe(false);
  });

  it("sees the same snapshot read again later as saying nothing new, until its shown age or status moves", () => {
    const first = readSnapshot(snap({}), NOW)!;
    expect(sameReading(readSnapshot(snap({}), NOW + 3000)!, first)).toBe(true);
    expect.soft(sameReading(readSnapshot(snap({ updated_at: NOW }), NOW)!, first)).toBe(false);
    expect.soft(sameReading(readSnapshot(snap({ app_mode: "live" }), NOW)!, first)).toBe(false);
    expect.soft(sameReading(readSnapshot(snap({ current_page: "burn" }), NOW)!, first)).toBe(false);
    expect.soft(sameReading(readSnapshot(snap({}), NOW + 15000)!, first)).toBe(false);
    const stale = readSnapshot(snap({}), NOW + 20000)!;
    expect.soft(sameReading(readSnapshot(snap({}), NOW + 20200)!, stale)).toBe(true);
    expect.soft(sameReading(readSnapshot(snap({}), NOW + 22000)!, stale)).toBe(false);
  });

  it("falls back to the plain view id, then to nothing", () => {
    expect(localReading(null, " Burn ", NOW)).toMatchObject({ status: "last_known", lastKnownPage: "burn", source: "legacy_nav_storage" });
    expect(localReading("{bad", "burn", NOW).source).toBe("legacy_nav_storage");
    expect(localReading(null, null, NOW)).toMatchObject({ status: "unknown", source: "none", detail: "no page context snapshot available" });
    expect(localReading(JSON.stringify(snap({})), "burn", NOW).status).toBe("current");
  });

  it("follows the main window's mode only while current", () => {
    expect(effectiveMode(readSnapshot(snap({}), NOW)!, "live")).toBe("showcase");
    expect(effectiveMode(readSnapshot(snap({ updated_at: NOW - 20000 }), NOW)!, "live")).toBe("live");
  });

  it("builds the page context sent with detached queries", () => {
    const stale = readSnapshot(snap({ updated_at: NOW - 20000 }), NOW)!;
    expect(pageContextPacket(stale, "live")).toEqual({
      current_page: null,
      last_known_page: "limits",
      current_page_available: false,
      stale: true,
      status: "last_known",
      updated_at: NOW - 20000,
      age_ms: 20000,
      source: "main_window_snapshot",
      detail: "stale main-window snapshot",
      app_mode: "live",
    });
    expect(readingView(stale)).toBe("limits");
    expect(readingView(localReading(null, null, NOW))).toBe("unknown");
  });

  it.each([
    ["flight_rules", "Flight Rules"],
    ["orbit", "orbit"],
    ["", "Unknown"],
  ])("names page %j %j", (page, name) => {
    expect(pageName(page)).toBe(name);
  });
});

describe("project scope", () => {
  const options = [{ name: "Atlas", active: true, project: { limit: 10 } }, { name: " Borealis " }];

  it.each([
    ["", "no_project_selected", "", ""],
    [" Atlas ", "valid_in_mode", "Atlas", "Atlas"],
    ["Borealis", "valid_in_mode", "Borealis", "Borealis"],
    ["Live Only", "cleared_missing_in_mode", "", "Live Only"],
  ])("resolves %j as %s", (name, status, projectName, previous) => {
    expect(resolveProjectScope(name, options)).toMatchObject({ status, projectName, previousProjectName: previous });
  });

  it("takes the option's record, else the project map's", () => {
    expect(resolveProjectScope("Atlas", options).project).toEqual({ limit: 10 });
    expect(resolveProjectScope("Cygnus", [], { Cygnus: 5 }).project).toEqual({});
    expect(resolveProjectScope("toString", [], {}).status).toBe("cleared_missing_in_mode");
  });

  it("lists a mode's projects as options", () => {
    expect(projectOptionsOf({ Atlas: { active: false }, "": {}, B: 3 })).toEqual([
      { name: "Atlas", active: false, project: { active: false } },
      { name: "B", active: false, project: {} },
    ]);
  });
});

describe("project evidence packet", () => {
  it("keeps what is known and nulls the rest", () => {
    const p = projectEvidencePacket(
      " Atlas ",
      {
        id: "p1",
        provider: "openai",
        models: [" gpt-6 ", "", 3],
        limit: 100,
        warning: 80,
        spent: -4,
        demoRequestCount: 12.6,
        demoTotalTokens: Infinity,
        providers: { " OpenAI ": { requests: 4.4, tokens: -1, cost: 0.25, tpm: "9" }, "": { requests: 1 }, bad: 3 },
      },
      "live",
    );
    expect(p).toEqual({
      project_name: "Atlas",
      id: "p1",
      active: true,
      provider: "openai",
      models: ["gpt-6", "3"],
      limit: 100,
      warning: 80,
      spent: null,
      spend_truth: null,
      spend_source: null,
      demoRequestCount: 13,
      demoTotalTokens: null,
      demoLastCallCost: null,
      demoLastModel: null,
      demoLastProvider: null,
      last_activity: null,
      providers: { openai: { requests: 4, tokens: null, cost: 0.25, tpm: null, last_activity: null } },
    });
  });

  it.each([
    ["showcase", {}, "showcase_demo", "demo"],
    ["sandbox", {}, "sandbox_demo", "demo"],
    ["showcase", { spendSource: "proxy" }, "proxy", "proxy"],
    ["live", { spendTruth: "verified" }, "verified", null],
  ])("names the spend source in %s for %j", (mode, fields, truth, source) => {
    expect(projectEvidencePacket("A", fields, mode)).toMatchObject({ spend_truth: truth, spend_source: source });
  });

  it.each([
    ["", {}],
    ["A", null],
    ["A", "x"],
  ])("sends no packet for %j / %j", (name, project) => {
    expect(projectEvidencePacket(name, project, "live")).toBeNull();
  });
});
