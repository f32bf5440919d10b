import { describe, expect, it } from "vitest";
import {
  demoEvents,
  feedState,
  levelColor,
  lineTime,
  parseStreamMessage,
  receivedList,
  recentAnswer,
  recentUrl,
  shownEvents,
  streamPath,
  tagOf,
  TAGS,
  withStreamed,
  type TerminalEvent,
} from "./feed";

const NOW = Date.parse("2026-03-10T12:00:00Z");

describe("feed state", () => {
  it.each([
    ["showcase", "error", "error", 0, "DEMO"],
    ["live", "error", "error", 0, "OFFLINE"],
    ["live", "error", "open", 0, "IDLE"],
    ["live", "loaded", "open", 3, "STREAMING"],
    ["live", "loaded", "error", 2, "DEGRADED"],
    ["live", "error", "connecting", 0, "DEGRADED"],
    ["live", "loading", "connecting", 0, "CHECKING"],
    ["bogus", "loaded", "connecting", 0, "CHECKING"],
  ] as const)("%s, fetch %s, stream %s, %s lines: %s", (mode, fetch, stream, lines, label) => {
    expect(feedState(mode, fetch, stream, lines).label).toBe(label);
  });

  it("pulses only while streaming or checking", () => {
    expect(feedState("live", "loaded", "open", 1)).toMatchObject({ pulses: true, color: "#10B981" });
    expect(feedState("live", "error", "error", 0)).toMatchObject({
      pulses: false,
      color: "#EF4444",
      detail: "Recent fetch and terminal stream are unavailable.",
    });
  });
});

describe("line tags", () => {
  const flight = (action: string, status?: string, provenance: unknown = { kind: "service" }): TerminalEvent => ({
    class: "flight_rules",
    meta: { action, status },
    provenance: provenance as Record<string, unknown>,
  });
  it.each([
    ["an api_proxy event in Showcase", { provenance: { kind: "api_proxy" } }, "showcase", "[DEMO]"],
    ["an api_proxy event", { provenance: { kind: "api_proxy" } }, "live", "[API]"],
    ["provenance only in meta", { meta: { provenance: { kind: "frontier_dom" } } }, "live", "[DOM]"],
    ["no provenance", { class: "flight_rules", meta: { action: "reroute", status: "failed" } }, "live", "[BUG]"],
    ["a rule observing", flight("observe"), "live", "[RULE:OBS]"],
    ["a reroute attempt", flight("reroute", "attempt"), "live", "[RULE:RTR]"],
    ["a reroute executed", flight("reroute", "executed"), "live", "[RULE:RTR]"],
    ["a failed reroute", flight("reroute", "failed"), "live", "[RULE:FAIL]"],
    ["a rule by meta class", { meta: { terminal_class: "flight_rules", action: "observe" }, provenance: { kind: "x" } }, "live", "[RULE:OBS]"],
    ["a rule by kind", { meta: { action: "reroute" }, provenance: { kind: "flight_rules" } }, "live", "[RULE:FAIL]"],
    ["a rule of another action", flight("block"), "live", "[UNVERIFIED]"],
    ["a service note", { provenance: { kind: "service" } }, "live", "[UNVERIFIED]"],
  ])("%s is tagged %s", (_name, event, mode, label) => expect(TAGS[tagOf(event as TerminalEvent, mode)].label).toBe(label));

  it.each([
    ["ERROR", "#EF4444"],
    ["CRITICAL", "#EF4444"],
    ["WARN", "#F59E0B"],
    ["WARNING", "#F59E0B"],
    ["SYSTEM", "#818CF8"],
    ["INFO", "#22D3EE"],
    [undefined, "#22D3EE"],
  ])("level %s is %s", (level, color) => expect(levelColor(level)).toBe(color));

  it.each([[undefined], ["not a time"], [""]])("time of %j reads --:--:--", (ts) => expect(lineTime(ts)).toBe("--:--:--"));
  it("shows a time in 24-hour form", () => expect(lineTime("2026-03-10T12:34:56Z")).toMatch(/^\d\d:34:56$/));
});

describe("demo events", () => {
  const call = (over: Record<string, unknown>) => ({
    providerId: "openai",
    modelId: "gpt-4o",
    modelLabel: "GPT-4o",
    at: "2026-03-10T11:59:00.000Z",
    atMs: NOW - 60000,
    ...over,
  });

  it("builds a terminal event per demo call", () => {
    const [e] = demoEvents("showcase", { recentEvents: [call({ totalTokens: 12345, cost: 0.01234, projectName: "Apollo" })] }, NOW);
    expect(e).toMatchObject({
      id: `demo-showcase-${NOW - 60000}-openai-gpt-4o`,
      ts: "2026-03-10T11:59:00.000Z",
      level: "INFO",
      class: "demo_activity",
      msg: "Showcase demo API call: openai / GPT-4o · 12,345 tokens · $0.0123 · Apollo",
      meta: {
        mode: "showcase",
        terminal_class: "demo_activity",
        telemetry_source: "demo_data_engine",
        demo_activity: true,
        provider: "openai",
        model: "gpt-4o",
        project: "Apollo",
      },
      provenance: { kind: "demo_api", label: "SHOWCASE DEMO / LOCAL", backend_authored: false, monitored_traffic: false },
      mode: "showcase",
      persisted: false,
    });
  });

  it("falls back to the latest call with the current model's label", () => {
    const activity = {
      latestCallAt: "2026-03-10T11:00:00.000Z",
      latestCallProvider: "anthropic",
      latestCallModel: "claude-x",
      currentModel: { label: "Claude X" },
      latestCallCost: 0,
    };
    const [e] = demoEvents("sandbox", activity, NOW);
    expect(e.msg).toBe("Sandbox demo API call: anthropic / Claude X");
    expect(e.id).toBe("demo-sandbox-2026-03-10T11:00:00.000Z-anthropic-claude-x");
    expect(demoEvents("sandbox", { latestCallAt: "x", latestCallProvider: "anthropic" }, NOW)).toEqual([]);
  });

  it("drops calls without a provider, model or time, keeps the last 80, and gives Live none", () => {
    const calls = [call({ providerId: "" }), call({ modelId: null, modelLabel: null, modelName: null }), call({ at: null, atMs: null })];
    expect(demoEvents("showcase", { recentEvents: calls }, NOW)).toEqual([]);
    const many = Array.from({ length: 90 }, (_, i) => call({ atMs: i, at: null }));
    const events = demoEvents("showcase", { recentEvents: many }, NOW);
    expect(events).toHaveLength(80);
    expect(events[0].ts).toBe(new Date(10).toISOString());
    expect(demoEvents("live", { recentEvents: many }, NOW)).toEqual([]);
  });
});

describe("merging", () => {
  const ev = (id: string, ts = "2026-03-10T12:00:00Z"): TerminalEvent => ({ id, ts, class: "c", msg: id });

  it("starts with the recent answer and drops streamed repeats", () => {
    const list = receivedList([ev("evt-1"), ev("evt-2")], [ev("evt-2"), ev("evt-3")]);
    expect(list.map((e) => e.id)).toEqual(["evt-1", "evt-2", "evt-3"]);
  });

  it("keeps the newest 400: the 401st streamed event drops the oldest", () => {
    let streamed: TerminalEvent[] = [];
    for (let i = 1; i <= 401; i++) streamed = withStreamed(streamed, ev(`evt-${i}`));
    expect(streamed).toHaveLength(400);
    expect(streamed[0].id).toBe("evt-2");
    const list = receivedList([ev("r-1"), ev("r-2")], streamed);
    expect(list).toHaveLength(400);
    expect(list[0].id).toBe("evt-2");
  });

  it("shows Live as received and merges a demo mode's lists by time then id, the later duplicate winning", () => {
    const received = [ev("b", "2026-03-10T12:00:02Z"), ev("a", "2026-03-10T12:00:02Z")];
    expect(shownEvents("live", received, [ev("z", "2020")]).map((e) => e.id)).toEqual(["b", "a"]);
    const demo = [{ ...ev("b", "2026-03-10T12:00:01Z"), msg: "demo b" }, ev("c", "2026-03-10T12:00:00Z")];
    const shown = shownEvents("showcase", received, demo);
    expect(shown.map((e) => e.id)).toEqual(["c", "b", "a"]);
    expect(shown[1].msg).toBe("demo b");
    // Without ids the key carries the position, so identical lines stay.
    const bare = { ts: "t", class: "c", msg: "m" };
    expect(shownEvents("sandbox", [bare, bare], [])).toHaveLength(2);
  });

  it.each([
    ['{"id":"evt-1","msg":"x"}', { id: "evt-1", msg: "x" }],
    ["not json", null],
    ["[1]", null],
    [undefined, null],
  ])("stream message %j", (data, parsed) => expect(parseStreamMessage(data)).toEqual(parsed));

  it("reads a recent answer that is not an array as empty", () => {
    expect(recentAnswer({ detail: "x" })).toEqual([]);
    expect(recentAnswer([ev("a"), 3])).toEqual([ev("a")]);
  });

  it("names the mode in the query", () => {
    expect(recentUrl("http://h", "Showcase")).toBe("http://h/terminal/recent?count=80&mode=showcase");
    expect(streamPath("http://h", "live")).toBe("http://h/stream/terminal?mode=live");
  });
});
