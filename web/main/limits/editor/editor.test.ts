import { describe, expect, it, vi } from "vitest";
import {
  bucketView,
  createAutosave,
  dollarSliderMax,
  editorIndicator,
  effectiveCapSummary,
  enforcementBucket,
  headroomText,
  issuesTitle,
  manualText,
  advancedText,
  pauseScope,
  reviewAmount,
  reviewButtonLabel,
  reviewCase,
  reviewStatusKey,
  capLineTexts,
  projectsSubtitle,
  type LimitLevel,
} from "./index";
import { resolveRequiredIncreases } from "../changes/index";

const level = (label: string, value: number | null, enabled?: boolean): LimitLevel => ({ level: "provider", id: label, label, value, enabled });

describe("effectiveCapSummary", () => {
  it.each([
    ["no levels", [], { configured: null, effective: null, limitedBy: null }],
    ["own only", [level("own", 40)], { configured: 40, effective: 40, limitedBy: null }],
    ["parent lower", [level("Global", 30), level("own", 40)], { configured: 40, effective: 30, limitedBy: "Global" }],
    ["parent higher", [level("Global", 90), level("own", 40)], { configured: 40, effective: 40, limitedBy: null }],
    ["equal: the first wins, not limited", [level("Global", 40), level("own", 40)], { configured: 40, effective: 40, limitedBy: null }],
    ["own paused", [level("Global", 90), level("own", 40, false)], { configured: 40, effective: 90, limitedBy: "Global" }],
    ["own zero", [level("Global", 90), level("own", 0)], { configured: 0, effective: 90, limitedBy: "Global" }],
    ["disabled parent ignored", [level("Global", 10, false), level("own", 40)], { configured: 40, effective: 40, limitedBy: null }],
    ["nothing usable", [level("Global", 0), level("own", 0, false)], { configured: 0, effective: null, limitedBy: null }],
    ["tie of parents: first", [level("A", 20), level("B", 20), level("own", 40)], { configured: 40, effective: 20, limitedBy: "A" }],
    ["infinite parent skipped", [level("A", Infinity), level("own", 40)], { configured: 40, effective: 40, limitedBy: null }],
  ])("%s", (_name, levels, expected) => {
    const summary = effectiveCapSummary(levels as LimitLevel[]);
    expect({ ...summary, limitedBy: summary.limitedBy?.label ?? null }).toEqual(expected);
  });

  it("reads the line texts", () => {
    const texts = capLineTexts(effectiveCapSummary([level("Global", 1200), level("own", 4000)]), "dollars", {
      ownDirty: true,
      editorDirty: true,
      paused: false,
    });
    expect(texts.configured).toBe("Configured (unsaved): $4,000");
    expect(texts.effective).toBe("Proposed effective cap $1,200 — limited by Global ceiling ($1,200)");
    const rates = capLineTexts(effectiveCapSummary([level("own", 0, false)]), "rpm", { ownDirty: false, editorDirty: false, paused: true });
    expect(rates.configured).toBe("Saved (configured): 0 RPM · bypassed (paused)");
    expect(rates.effective).toBe("Effective cap No active ceiling");
  });
});

const policy = {
  global: {
    budget: { monthly: { enabled: true, limit: 300, warning: 240 }, daily: { enabled: false, limit: 20, warning: 10 } },
    rpm: { minute: { enabled: true, limit: 600, warning: 500 } },
  },
  providers: { openai: { budget: { monthly: { enabled: false, limit: 200, warning: 150 } } } },
};

describe("bucketView", () => {
  it.each([
    ["monthly stored", ["global"], "dollars", "monthly", { enabled: true, limit: 300, warning: 240 }],
    ["daily stored, paused", ["global"], "dollars", "daily", { enabled: false, limit: 20, warning: 10 }],
    ["hourly absent: zero", ["global"], "dollars", "hourly", { enabled: false, limit: 0, warning: 0 }],
    ["monthly absent: legacy", ["models", "gpt-4o"], "dollars", "monthly", { enabled: false, limit: 12, warning: 9 }],
    ["rpm unwrapped from minute", ["global"], "rpm", "minute", { enabled: true, limit: 600, warning: 500 }],
    ["tpm absent: rate defaults", ["global"], "tpm", "minute", { enabled: false, limit: 80000000, warning: 64000000 }],
  ])("%s", (_name, path, unit, window, expected) => {
    expect(bucketView(policy, path as string[], 12, 9, unit as "dollars", window as string)).toEqual(expected);
  });
});

describe("dollarSliderMax", () => {
  it.each([
    ["monthly: the larger of limit and fallback", ["global"], "monthly", 100, 300],
    ["monthly: fallback above the limit", ["global"], "monthly", 500, 500],
    ["daily under an enabled monthly", ["global"], "daily", 100, 300],
    ["hourly under a paused daily falls back", ["global"], "hourly", 75, 75],
    ["daily under a paused monthly falls back", ["providers", "openai"], "daily", 60, 60],
    ["fallback below one", ["models", "x"], "daily", 0, 1],
  ])("%s", (_name, path, window, fallback, expected) => {
    expect(dollarSliderMax(policy, path as string[], 0, 0, window as string, fallback as number)).toBe(expected);
  });
});

describe("enforcementBucket", () => {
  it("switching on a daily budget under a monthly 300 pre-fills 10 and 8", () => {
    const p = { global: { budget: { monthly: { enabled: true, limit: 300, warning: 240 } } } };
    expect(enforcementBucket(p, ["global"], "dollars", "daily", true, { limit: 0, warning: 0 })).toEqual({ enabled: true, limit: 10, warning: 8 });
  });
  it("switching on RPM with no bucket takes the rate defaults", () => {
    expect(enforcementBucket({}, ["global"], "rpm", "minute", true, { limit: 0, warning: 0 })).toEqual({ enabled: true, limit: 1500, warning: 1200 });
  });
  it("a deselected model keeps its buckets, paused", () => {
    const p = { models: { m: { budget: { monthly: { enabled: true, limit: 5, warning: 4 } }, rpm: { enabled: true, limit: 9, warning: 8 } } } };
    expect(pauseScope(p, ["models", "m"])).toEqual({
      models: { m: { budget: { monthly: { enabled: false, limit: 5, warning: 4 } }, rpm: { enabled: false, limit: 9, warning: 8 } } },
    });
  });
});

describe("review panel words", () => {
  it.each([
    [
      1,
      "1 saved limit issue — not changed until you choose",
      "1 other configured limit gain headroom",
      "1 issue need manual correction and are not changed.",
      "1 limit bucket will",
    ],
    [
      2,
      "2 saved limit issues — not changed until you choose",
      "2 other configured limits gain headroom",
      "2 issues need manual correction and are not changed.",
      "2 limit buckets will",
    ],
    [
      0,
      "0 saved limit issues — not changed until you choose",
      "0 other configured limits gain headroom",
      "0 issues need manual correction and are not changed.",
      "0 limit buckets will",
    ],
  ])("counts of %i", (n, issues, headroom, manual, advanced) => {
    expect(issuesTitle(n)).toBe(issues);
    expect(headroomText(n)).toBe(headroom);
    expect(manualText(n)).toBe(manual);
    expect(advancedText(n)).toContain(advanced);
  });

  it.each([
    [Infinity, "dollars", "No active ceiling"],
    ["x", "dollars", "Unknown"],
    [1234.5, "dollars", "$1,234.50"],
    [1500, "rpm", "1,500 RPM"],
  ])("amount %s %s", (value, unit, expected) => expect(reviewAmount(value, unit)).toBe(expected));

  const baseline = {
    global: { budget: { monthly: { enabled: true, limit: 100, warning: 80 } } },
    projects: { A: { budget: { monthly: { enabled: true, limit: 50, warning: 40 } } } },
  };
  const breaking = { ...baseline, projects: { A: { budget: { monthly: { enabled: true, limit: 150, warning: 40 } } } } };
  const allowed = { ...baseline, projects: { A: { budget: { monthly: { enabled: true, limit: 60, warning: 40 } } } } };

  it.each([
    ["a hierarchy break needs increases", breaking, false, [], false, "increases", "resolve:1:ready"],
    ["a plain edit shows nothing", allowed, false, [], false, "none", ""],
    ["a plain edit after a recalculation", allowed, true, [], false, "recalculated", ""],
    ["no changes with saved issues", null, false, [{ code: "hierarchy", message: "m", path: [], blockers: [] }], false, "issues", "legacy:1"],
    ["only a result", null, false, [], true, "result", ""],
  ])("%s", (_name, draft, recalculated, issues, hasResult, expectedCase, key) => {
    const resolution = draft ? resolveRequiredIncreases(draft, baseline) : null;
    expect(reviewCase({ resolution, recalculated: recalculated as boolean, issues: issues as never[], hasResult: hasResult as boolean })).toBe(expectedCase);
    expect(reviewStatusKey(resolution, issues as never[])).toBe(key);
  });

  it.each([
    [{ dirty: true, reviewKey: "resolve:1:ready" }, "Unsaved · needs 1 parent increase", "REVIEW 1 INCREASE"],
    [{ dirty: true, restored: true, reviewKey: "resolve:2:ready" }, "Unsaved proposal restored · needs 2 parent increases", "REVIEW 2 INCREASES"],
    [{ dirty: true, reviewKey: "blocked", tone: "error", message: "Boom" }, "Boom", "REVIEW BLOCKERS"],
    [{ saving: true }, "Saving…", null],
    [{ dirty: true }, "Unsaved proposal", null],
    [{ hadError: true }, "Save issue", null],
    [{}, "All synced", null],
  ])("save bar %j", (input, indicator, button) => {
    const full = { dirty: false, restored: false, reviewKey: "", tone: "idle", message: "", saving: false, hadError: false, ...input };
    expect(editorIndicator(full)).toBe(indicator);
    expect(reviewButtonLabel(full.reviewKey)).toBe(button);
  });

  it("subtitle counts projects", () => {
    expect(projectsSubtitle(1, 3)).toBe("Cascading budget boundaries · 1 project · 3 providers active");
    expect(projectsSubtitle(2, 1)).toBe("Cascading budget boundaries · 2 projects · 1 providers active");
  });
});

describe("createAutosave", () => {
  it.each([700, 550])("three quick edits within %i ms make one save; only the newest outcome applies", async (delay) => {
    vi.useFakeTimers();
    try {
      const resolvers: Array<(v: string) => void> = [];
      const run = vi.fn(() => new Promise<string>((resolve) => resolvers.push(resolve)));
      const settle = vi.fn();
      const save = createAutosave(delay, run, settle);
      save.schedule();
      vi.advanceTimersByTime(delay - 100);
      save.schedule();
      vi.advanceTimersByTime(delay - 100);
      save.schedule();
      vi.advanceTimersByTime(delay - 1);
      expect(run).not.toHaveBeenCalled();
      vi.advanceTimersByTime(1);
      expect(run).toHaveBeenCalledTimes(1);
      // A second save starts before the first answers; the first's late answer is dropped.
      const second = save.runNow();
      resolvers[1]("newest");
      await second;
      resolvers[0]("stale");
      await Promise.resolve();
      await Promise.resolve();
      expect(settle).toHaveBeenCalledTimes(1);
      expect(settle).toHaveBeenCalledWith({ ok: true, value: "newest" });
    } finally {
      vi.useRealTimers();
    }
  });
});
