import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  costText,
  demoReplayRows,
  entranceDelays,
  keptSelection,
  latencyPercents,
  liveReplayRows,
  replayAnswer,
  replayEmptyState,
  ReplayPlayback,
  replaySubtitle,
  rowTime,
  sourceOf,
  stringHash,
  tokensText,
} from "./replay";

const NOW = Date.parse("2026-03-10T12:00:00Z");

describe("string hash", () => {
  it.each([
    ["", 0],
    ["a", 97],
    ["ab", 31 * 97 + 98],
    // Overflows 32 bits and comes back negative before the absolute value.
    ["openai:gpt-4o:1767400000000", Math.abs(Array.from("openai:gpt-4o:1767400000000").reduce((h, ch) => (Math.imul(31, h) + ch.charCodeAt(0)) | 0, 0))],
    ["😀", Math.abs((Math.imul(31, 0xd83d) + 0xde00) | 0)],
  ])("%j hashes to %s", (text, hash) => expect(stringHash(text)).toBe(hash));
});

describe("live rows", () => {
  it("reads a service entry", () => {
    const [row] = liveReplayRows(
      [
        {
          id: "req-7",
          timestamp: NOW - 5000,
          provider: " OpenAI ",
          model: "gpt-4o",
          latency_ms: 812,
          tokens_in: 1000,
          tokens_out: 500,
          cost: 0.0075,
          project_name: "Apollo",
          capture_method: "proxy_request",
        },
      ],
      NOW,
    );
    expect(row).toMatchObject({
      id: "req-7",
      timestamp: NOW - 5000,
      provider: "openai",
      model: "gpt-4o",
      latencyMs: 812,
      inputTokens: 1000,
      outputTokens: 500,
      cost: "0.00750",
      project: "Apollo",
      cached: false,
      captureMethod: "proxy_request",
      isAssistant: false,
    });
    expect(row.color).not.toBe("#888888");
  });

  it("fills what an entry lacks, keeping unknown tokens and cost unknown", () => {
    const rows = liveReplayRows(
      [{}, { timestamp: "2026-03-10T11:00:00Z" }, { capture_method: "Assistant_Cloud" }, { latency_ms: -4, tokens_in: -2, cost: null }],
      NOW,
    );
    expect(rows[0]).toMatchObject({
      id: "legacy_unknown-0",
      provider: "unknown",
      model: "unknown",
      project: "Live aggregate",
      inputTokens: null,
      outputTokens: null,
      cost: null,
      timestamp: NOW,
    });
    expect(rows[1].timestamp).toBe(Date.parse("2026-03-10T11:00:00Z"));
    expect(rows[2]).toMatchObject({ isAssistant: true, id: "assistant_cloud-2" });
    // An entry without a timestamp at position 3 is dated three seconds before the load.
    expect(rows[3]).toMatchObject({ timestamp: NOW - 3000, latencyMs: 0, inputTokens: 0, cost: null });
    expect(liveReplayRows({ entries: [] }, NOW)).toEqual([]);
  });
});

describe("demo rows", () => {
  it("derives a latency from the hash and the tokens when the call has none", () => {
    const call = {
      providerId: "openai",
      modelId: "gpt-4o",
      modelLabel: "GPT-4o",
      atMs: NOW - 1000,
      totalTokens: 8000,
      inputTokens: 5000.4,
      outputTokens: 2999.6,
      cost: 0.0123456,
      projectName: null,
    };
    const [row] = demoReplayRows("showcase", { recentEvents: [call] }, NOW);
    expect(row.latencyMs).toBe(180 + (stringHash(`openai:gpt-4o:${NOW - 1000}`) % 620) + 1000);
    expect(row).toMatchObject({
      id: `demo-showcase-${NOW - 1000}-openai-gpt-4o`,
      timestamp: NOW - 1000,
      model: "GPT-4o",
      inputTokens: 5000,
      outputTokens: 3000,
      cost: "0.0123",
      project: "Demo aggregate",
      captureMethod: "demo_data_engine",
      isDemo: true,
      sourceLabel: "DEMO API",
    });
  });

  it("keeps a call's own latency and caps the token part at 2400 ms", () => {
    const base = { providerId: "anthropic", modelId: "c", at: "2026-03-10T11:59:00Z" };
    const [own, big] = demoReplayRows(
      "sandbox",
      {
        recentEvents: [
          { ...base, latency_ms: 420 },
          { ...base, totalTokens: 10_000_000 },
        ],
      },
      NOW,
    );
    expect(own.latencyMs).toBe(420);
    expect(big.latencyMs).toBe(180 + (stringHash("anthropic:c:2026-03-10T11:59:00Z") % 620) + 2400);
    expect(big.timestamp).toBe(Date.parse("2026-03-10T11:59:00Z"));
  });
});

describe("texts", () => {
  it.each([
    ["live", 0, true, null, "Loading live replay history..."],
    ["live", 4, false, null, "4 live replay rows captured"],
    ["live", 0, false, "boom", "Live replay unavailable"],
    ["live", 0, false, null, "No replayable live history yet"],
    ["showcase", 3, false, null, "3 demo API calls captured"],
  ])("%s with %s rows", (mode, rows, loading, error, text) => expect(replaySubtitle(mode, rows, loading, error)).toBe(text));

  it.each([
    ["live", "Service said no", "LIVE REPLAY UNAVAILABLE", "Service said no"],
    [
      "live",
      null,
      "AWAITING LIVE HISTORY",
      "Replay only uses persisted live replayable request history in LIVE mode. It will stay empty until real live request rows exist.",
    ],
    ["sandbox", null, "NO DEMO REPLAY YET", "Demo replay is available only inside demo modes and stays isolated from Live."],
  ])("%s empty state with error %j", (mode, error, title, text) => expect(replayEmptyState(mode, error)).toEqual({ title, text }));

  it("reads a failing answer's detail, else the fixed message", async () => {
    const answer = (status: number, body: string) => replayAnswer(new Response(body, { status }));
    expect(await answer(500, '{"detail":"Storage is unavailable."}')).toEqual({ error: "Storage is unavailable." });
    expect(await answer(502, "not json")).toEqual({ error: "Unable to load live replay history." });
    expect(await answer(200, "not json")).toEqual({ entries: [] });
    expect(await answer(200, '{"entries":[{"id":"x"}]}')).toEqual({ entries: [{ id: "x" }] });
  });

  it("shares latency bars of the slowest row and marks unknowns", () => {
    const rows = liveReplayRows([{ latency_ms: 200 }, { latency_ms: 50 }, { latency_ms: 0 }], NOW);
    expect(latencyPercents(rows)).toEqual([100, 25, 0]);
    expect(latencyPercents(liveReplayRows([{ latency_ms: 0 }], NOW))).toEqual([0]);
    expect([costText(null), costText("0.00100"), tokensText(null), tokensText(12345)]).toEqual(["—", "$0.00100", "—", "12,345"]);
  });

  // Local clock time on a 12-hour clock, every part two digits; the engine's
  // own locale data puts a space or a narrow space before the day half.
  it.each([
    [new Date(2026, 2, 10, 9, 5, 7), "09:05:07 AM"],
    [new Date(2026, 2, 10, 0, 0, 0), "12:00:00 AM"],
    [new Date(2026, 2, 10, 12, 30, 0), "12:30:00 PM"],
    [new Date(2026, 2, 10, 23, 59, 59), "11:59:59 PM"],
  ])("shows a row at %s as %s", (at, shown) => {
    const [clock, half] = shown.split(" ");
    expect(rowTime(at.getTime())).toMatch(new RegExp(`^${clock}[ \u202f]${half}$`));
  });

  it.each([
    [{ isDemo: true, sourceLabel: "DEMO API", isAssistant: false }, "DEMO API", "#C4B5FD"],
    [{ isAssistant: true }, "VEXA ASSISTANT", "#7DD3FC"],
    [{ isAssistant: false }, "LIVE API", "#E2E8F0"],
  ])("source of %o", (over, label, color) => expect(sourceOf({ ...liveReplayRows([{}], NOW)[0], ...over })).toEqual({ label, color }));

  it("keeps the selected row while it is listed", () => {
    const rows = liveReplayRows([{ id: "a" }, { id: "b" }], NOW);
    expect([keptSelection(rows, "b"), keptSelection(rows, "gone"), keptSelection([], "b")]).toEqual(["b", "a", null]);
  });
});

describe("entrance delays", () => {
  const delaysOf = (given: Record<string, number>, ids: string[]) =>
    Object.fromEntries(
      entranceDelays(
        new Map(Object.entries(given)),
        liveReplayRows(
          ids.map((id) => ({ id })),
          NOW,
        ),
      ),
    );

  it.each<[string, Record<string, number>, string[], Record<string, number>]>([
    ["a list shown anew comes in row after row", {}, ["a", "b", "c"], { a: 0, b: 0.03, c: 0.06 }],
    ["rows keep their delays when the first leaves and a new one joins at once", { a: 0, b: 0.03, c: 0.06 }, ["b", "c", "d"], { b: 0.03, c: 0.06, d: 0 }],
    ["a row joining at the top comes in at once", { a: 0, b: 0.03 }, ["z", "a", "b"], { z: 0, a: 0, b: 0.03 }],
    ["a list with none of the shown rows comes in row after row again", { a: 0, b: 0.03 }, ["x", "y"], { x: 0, y: 0.03 }],
  ])("%s", (_name, given, ids, expected) => expect(delaysOf(given, ids)).toEqual(expected));
});

describe("playback", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("selects rows 1, 2, 3 at 400 ms steps, then stops", () => {
    const selected: number[] = [];
    const states: boolean[] = [];
    const player = new ReplayPlayback(
      (i) => selected.push(i),
      (p) => states.push(p),
    );
    player.start(3);
    expect(selected).toEqual([0]);
    vi.advanceTimersByTime(399);
    expect(selected).toEqual([0]);
    vi.advanceTimersByTime(1);
    expect(selected).toEqual([0, 1]);
    vi.advanceTimersByTime(400);
    expect(selected).toEqual([0, 1, 2]);
    expect(player.playing).toBe(true);
    vi.advanceTimersByTime(400);
    expect(player.playing).toBe(false);
    vi.advanceTimersByTime(2000);
    expect(selected).toEqual([0, 1, 2]);
    expect(states).toEqual([true, false]);
  });

  it("pauses, and a later start begins again at the first row; no rows, no playback", () => {
    const selected: number[] = [];
    const player = new ReplayPlayback(
      (i) => selected.push(i),
      () => undefined,
    );
    player.start(5);
    vi.advanceTimersByTime(800);
    player.stop();
    vi.advanceTimersByTime(2000);
    expect(selected).toEqual([0, 1, 2]);
    player.start(5);
    expect(selected.at(-1)).toBe(0);
    player.stop();
    player.start(0);
    expect(player.playing).toBe(false);
  });
});
