import { describe, expect, it } from "vitest";
import { PREFS_KEY, clearPrefs, defaultPrefs, loadPrefs, normalizePrefs, savePrefs, toggleInclude, toggleTrigger, type PrefsStorage } from "./prefs";

function memory(fail = false): PrefsStorage & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k) => map.get(k) ?? null,
    setItem: (k, v) => {
      if (fail) throw new Error("quota");
      map.set(k, v);
    },
    removeItem: (k) => {
      if (fail) throw new Error("denied");
      map.delete(k);
    },
  };
}

describe("Give to Agent preferences", () => {
  it.each([
    [{}, defaultPrefs()],
    [{ triggers: [] }, defaultPrefs()],
    [{ triggers: ["pr", "commit", "bogus"] }, { ...defaultPrefs(), triggers: ["commit", "pr"] }],
    [{ triggers: ["commit", "manual_only"] }, { ...defaultPrefs(), triggers: ["manual_only"] }],
    [{ include: [] }, { ...defaultPrefs(), include: [] }],
    [{ include: ["usage", "task"] }, { ...defaultPrefs(), include: ["task", "usage"] }],
    [{ targetAgent: `  ${"x".repeat(70)} ` }, { ...defaultPrefs(), targetAgent: "x".repeat(60) }],
    [
      { persistence: "forever", detail: "standard" },
      { ...defaultPrefs(), detail: "standard" },
    ],
  ])("normalises %j", (input, expected) => {
    expect(normalizePrefs(input)).toEqual(expected);
  });

  it("keeps manual only exclusive when toggling triggers", () => {
    let p = { ...defaultPrefs(), triggers: ["major_task", "commit"] as const } as ReturnType<typeof defaultPrefs>;
    p = toggleTrigger(p, "manual_only");
    expect(p.triggers).toEqual(["manual_only"]);
    p = toggleTrigger(p, "commit");
    expect(p.triggers).toEqual(["commit"]);
    expect(toggleTrigger(p, "nope")).toBe(p);
    expect(toggleTrigger(toggleTrigger(p, "major_task"), "commit").triggers).toEqual(["major_task"]);
  });

  it("toggles includes in table order", () => {
    const p = toggleInclude({ ...defaultPrefs(), include: [] }, "usage");
    expect(toggleInclude(p, "task").include).toEqual(["task", "usage"]);
    expect(toggleInclude(p, "usage").include).toEqual([]);
  });

  it("stores, reads and clears the record, and reports storage failures", () => {
    const s = memory();
    expect(loadPrefs(s)).toBeNull();
    expect(savePrefs(s, { ...defaultPrefs(), detail: "standard" }, 5)).toBe(true);
    expect(JSON.parse(s.map.get(PREFS_KEY) as string)).toMatchObject({ version: 1, savedAt: 5 });
    expect(loadPrefs(s)?.detail).toBe("standard");
    s.map.set(PREFS_KEY, JSON.stringify({ version: 2, prefs: {} }));
    expect(loadPrefs(s)).toBeNull();
    s.map.set(PREFS_KEY, "{oops");
    expect(loadPrefs(s)).toBeNull();
    expect(clearPrefs(s)).toBe(true);
    expect(savePrefs(memory(true), defaultPrefs(), 1)).toBe(false);
    expect(clearPrefs(memory(true))).toBe(false);
    expect(savePrefs(null, defaultPrefs(), 1)).toBe(false);
  });
});
