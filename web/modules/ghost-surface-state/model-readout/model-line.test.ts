import { describe, expect, it } from "vitest";
import {
  buildModelLine,
  buildSpendDelta,
  captureGroundedModel,
  chooseModelReadout,
  liveWebActivityFrom,
  nextGroundedModelMemory,
  webActivitySupersedes,
  type ModelReadoutInput,
} from "../index";

const NOW = Date.parse("2026-01-02T12:00:00Z");
const iso = (msAgo: number) => new Date(NOW - msAgo).toISOString();

const api = (model = "gpt-4o", provider = "openai", msAgo = 60_000) => ({
  status: "active",
  source: "api",
  model,
  provider,
  label: model,
  lastActivity: iso(msAgo),
});
const web = (model: string, provider: string, msAgo: number, extra: Record<string, unknown> = {}) => ({
  status: "active",
  source: "frontier",
  model,
  provider,
  label: model,
  lastActivity: iso(msAgo),
  ...extra,
});

const input = (extra: ModelReadoutInput): ModelReadoutInput => ({ nowMs: NOW, mode: "live", ...extra });

describe("model choice", () => {
  it("lets a recent API call win with its cost", () => {
    const line = buildModelLine(input({ latestCallModel: "gpt-4o", latestCallTimestamp: iso(9_000), latestCallCost: 0.004, latestCallProvider: "openai" }));
    expect(line.display).toBe("GPT-4o · API +$0.0040");
    expect(line.costSuffix).toBe("+$0.0040");
    expect(line.title).toBe("Recent grounded API call model GPT-4o via openai ($0.0040).");
  });

  it.each([
    ["eleven seconds old", 11_000],
    ["in the future", -2_000],
  ])("ignores an API call %s", (_what, msAgo) => {
    const choice = chooseModelReadout(input({ latestCallModel: "gpt-4o", latestCallTimestamp: iso(msAgo), latestCallCost: 0.004 }));
    expect(choice.readout).toBeNull();
  });

  it("prefers a later WEB model over an earlier API model", () => {
    const choice = chooseModelReadout(input({ apiActiveModel: api("gpt-4o", "openai", 60_000), frontierActiveModel: web("claude-opus-4-7", "claude", 5_000) }));
    expect(choice.fallbackSource).toBe("frontier");
    expect(choice.readout?.model).toBe("claude-opus-4-7");
  });

  it("marks the API model last-known while the WEB session has no model yet", () => {
    const line = buildModelLine(input({ apiActiveModel: api(), frontierHeartbeatCurrent: true, frontierActiveTurnModelPresent: false }));
    expect(line.retained).toBe(true);
    expect(line.display).toBe("GPT-4o · API");
    expect(line.title).toBe(
      "Last grounded API model GPT-4o; a current WEB session has no detected model yet, so this is shown as retained historical evidence, not current.",
    );
  });

  it("says Detecting for the live provider when the API model is of the same provider", () => {
    const line = buildModelLine(
      input({
        apiActiveModel: api("claude-sonnet-4-5", "anthropic"),
        frontierHeartbeatCurrent: true,
        frontierActiveTurnModelPresent: false,
        liveWebActivity: { provider: "claude", activityMs: NOW - 1000 },
      }),
    );
    expect(line.display).toBe("Claude · Detecting");
    expect(line.sourceLabel).toBe("WEB");
  });

  it("shows nothing without evidence", () => {
    expect(buildModelLine(input({}))).toMatchObject({ display: "—", title: "No active API or WEB model evidence is available." });
  });

  it("names a ledger model as lower-confidence WEB evidence with an estimate suffix", () => {
    const line = buildModelLine(
      input({ frontierActiveModel: web("gpt-5-3", "openai", 5_000, { modelSignalSource: "ledger_calculation_model", lowerConfidence: true }) }),
    );
    expect(line).toMatchObject({ sourceLabel: "LEDGER", rowLabel: "WEB", evidenceSuffix: "EST", display: "GPT-5.3 · LEDGER" });
    expect(line.title).toBe("WEB ledger model GPT-5.3; lower-confidence model evidence.");
  });

  it("adds the effort token of a WEB model", () => {
    const line = buildModelLine(input({ frontierActiveModel: web("claude-opus-4-7", "claude", 5_000, { effort: "high" }) }));
    expect(line.display).toBe("Claude Opus 4.7 · HIGH · WEB");
    expect(line.title).toBe("WEB model Claude Opus 4.7 · High reasoning effort (grounded WEB observation).");
    expect(line.web?.label).toBe("Opus 4.7");
  });
});

describe("grounded model memory", () => {
  const chatgptMemory = () => captureGroundedModel(input({ frontierActiveModel: web("gpt-5-3", "openai", 20_000) }))!;

  it("keeps a grounded WEB model as retained history when nothing newer is seen", () => {
    const memory = chatgptMemory();
    const line = buildModelLine(input({ rememberedGroundedModel: memory }));
    expect(line.retained).toBe(true);
    expect(line.display).toBe("GPT-5.3 · WEB");
  });

  it("drops a remembered ChatGPT model once Gemini activity is newer", () => {
    const memory = chatgptMemory();
    const live = { provider: "gemini" as const, activityMs: NOW - 1_000 };
    expect(webActivitySupersedes(memory, live)).toBe(true);
    expect(buildModelLine(input({ rememberedGroundedModel: memory, liveWebActivity: live })).display).toBe("Gemini · Detecting");
    expect(nextGroundedModelMemory(memory, input({ liveWebActivity: live }))).toBeNull();
  });

  it("never shows the live memory in showcase", () => {
    const memory = chatgptMemory();
    expect(buildModelLine(input({ mode: "showcase", rememberedGroundedModel: memory })).display).toBe("—");
  });

  it("replaces the memory with a newer capture", () => {
    const memory = chatgptMemory();
    const next = nextGroundedModelMemory(memory, input({ frontierActiveModel: web("gemini-3-1-pro", "gemini", 2_000) }));
    expect(next?.readout.model).toBe("gemini-3-1-pro");
  });
});

describe("live WEB activity", () => {
  const readout = { readout: { state: "SELECTED", stale: false, provider: "Claude" } };
  it.each([
    ["a current turn", { provider: "anthropic", turn_count: 2, updated_at: iso(1000) }, true, { provider: "claude", activityMs: NOW - 1000 }],
    ["no turns yet", { provider: "anthropic", turn_count: 0, updated_at: iso(1000) }, true, null],
    ["a stale observation", { provider: "anthropic", turn_count: 2, updated_at: iso(1000), stale: true }, true, null],
    ["no current heartbeat", { provider: "anthropic", turn_count: 2, updated_at: iso(1000) }, false, null],
    ["another provider than the page", { provider: "openai", turnCount: 2, updatedAt: iso(1000) }, true, null],
  ])("reads %s", (_what, pressure, heartbeatCurrent, expected) => {
    expect(liveWebActivityFrom({ pressure, contextReadout: readout, heartbeatCurrent })).toEqual(expected);
  });
});

describe("spend delta", () => {
  it.each([
    [0.004, 5_000, { hasDelta: true, display: "+$0.0040", title: "Recent grounded API call cost: +$0.0040 via openai.", tone: "accent" }],
    [1.2, 5_000, { hasDelta: true, display: "+$1.20", title: "Recent grounded API call cost: +$1.20 via openai.", tone: "accent" }],
    [0, 5_000, { hasDelta: false, display: "", title: "", tone: "subdued" }],
    [0.5, 12_000, { hasDelta: false, display: "", title: "", tone: "subdued" }],
  ])("shows a call of %s dollars %s ms ago", (cost, msAgo, expected) => {
    expect(buildSpendDelta(input({ latestCallModel: "gpt-4o", latestCallTimestamp: iso(msAgo), latestCallCost: cost, latestCallProvider: "openai" }))).toEqual(
      expected,
    );
  });
});
