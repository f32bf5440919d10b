import { describe, expect, it } from "vitest";
import { parseDebrief } from "./blocks";
import { DEBRIEF_RETURN_KEY, takeDebriefReturn, writeDebriefReturn } from "./debrief-return";

function memoryStorage(): Storage {
  const map = new Map<string, string>();
  return {
    get length() {
      return map.size;
    },
    clear: () => map.clear(),
    getItem: (k) => map.get(k) ?? null,
    key: () => null,
    removeItem: (k) => void map.delete(k),
    setItem: (k, v) => void map.set(k, v),
  };
}

const paste = `VEXA_AGENT_DEBRIEF v1 ${JSON.stringify({
  schema: "vexa.agent_debrief.v1",
  agent: "Codex",
  thread: "t",
  report: { summary: "did it" },
  suggestions: [
    { kind: "alert", title: "bad", proposal: {} },
    { kind: "limit", title: "Cap", why: "seen", proposal: { scope: "provider", provider: "openai", unit: "rpm", value: 60, based_on: "CLI" } },
    { kind: "reporting", title: "More", proposal: { report_when: ["commit"], target_agent: "Codex" } },
  ],
})}`;

describe("debrief return record", () => {
  it("round-trips the debrief, its ids, the report flag and the card states, once", () => {
    const d = parseDebrief(paste).value!;
    expect(d.suggestions.map((s) => s.id)).toEqual(["s2", "s3"]);
    const storage = memoryStorage();
    expect(writeDebriefReturn(storage, d, true, { s2: { status: "done", text: "Opened Limits.", persisted: null } })).toBe(true);
    const back = takeDebriefReturn(storage);
    expect(back?.debrief.suggestions.map((s) => s.id)).toEqual(["s2", "s3"]);
    expect(back?.debrief.suggestions).toEqual(d.suggestions);
    expect(back?.reportDone).toBe(true);
    expect(back?.cards).toEqual({ s2: { status: "done", text: "Opened Limits.", persisted: null } });
    expect(storage.getItem(DEBRIEF_RETURN_KEY)).toBeNull();
    expect(takeDebriefReturn(storage)).toBeNull();
  });

  it.each([
    [{ v: 2, block: "x", ids: [] }],
    [{ v: 1, block: "VEXA_AGENT_DEBRIEF v1 {broken", ids: ["s1"] }],
    [{ v: 1, block: paste, ids: ["s1"] }],
    [{ v: 1, block: paste, ids: ["s2", "s9"] }],
  ])("ignores %j", (doc) => {
    const storage = memoryStorage();
    storage.setItem(DEBRIEF_RETURN_KEY, JSON.stringify(doc));
    expect(takeDebriefReturn(storage)).toBeNull();
    expect(storage.getItem(DEBRIEF_RETURN_KEY)).toBeNull();
  });
});
