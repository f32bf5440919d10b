import { describe, expect, it } from "vitest";
import {
  contextBar,
  countsLine,
  modelCounts,
  observedRows,
  readinessOf,
  scopeOf,
  selectionControl,
  statusLabels,
  syntheticTelemetry,
  liveTelemetry,
  type ModelRow,
} from "./model-scopes";

const row = (patch: Partial<ModelRow>): ModelRow => ({
  id: "m",
  name: "m",
  apiModelId: "m-1",
  tier: "pro",
  caps: [],
  ctx: 128000,
  status: "current",
  sourceType: "official_api",
  needsVerification: false,
  providerKey: "openai",
  providerName: "OpenAI",
  providerColor: "#10A37F",
  providerIcon: "O",
  liveEligible: false,
  ...patch,
});

describe("scope and readiness", () => {
  it.each([
    ["observed raw", { observedLiveRaw: true }, "observed-live-raw", "A"],
    ["Live-eligible", { liveEligible: true }, "live", "B"],
    ["restricted", { status: "restricted" }, "unavailable", "G"],
    ["UI alias", { sourceType: "ui_alias", apiModelId: null }, "alias", "E"],
    ["official API not wired", {}, "api-not-integrated", "I"],
    ["official API without an adapter", { providerKey: "cohere" }, "api-not-integrated", "D"],
    ["current demo fixture", { sourceType: "demo_fixture", apiModelId: null }, "demo", "C"],
    ["retired demo fixture without adapter", { sourceType: "demo_fixture", status: "retired", providerKey: "x" }, "legacy", "F"],
    ["needs verification", { sourceType: "unknown", needsVerification: true }, "needs-verification", "C"],
    ["legacy", { sourceType: "unknown", status: "legacy" }, "legacy", "H"],
  ] as const)("%s", (_name, patch, scope, code) => {
    const r = row(patch as Partial<ModelRow>);
    expect(scopeOf(r)).toBe(scope);
    expect(readinessOf(r)).toBe(code);
  });

  it("reads no row as hidden", () => {
    expect(readinessOf(null)).toBe("H");
  });
});

describe("labels and controls", () => {
  it("shows an official model that is not Live-eligible as needing integration in Live", () => {
    const r = row({});
    expect(selectionControl(r, "live")).toMatchObject({ kind: "pill", label: "Integration needed" });
    const labels = statusLabels(r, "live");
    expect([labels.primary, ...labels.secondary]).toEqual(["API REFERENCE", "CATALOG", "NOT LIVE"]);
    expect(labels.tooltip).toBe("Catalog row — not wired for Live. Raw catalog state: CURRENT · OFFICIAL_API · NOT LIVE.");
  });

  it("lets Sandbox select a current legacy-scope row but keeps a retired one as history", () => {
    const current = row({ sourceType: "unknown", apiModelId: null, status: "current" });
    const forcedLegacy = { ...current, status: "legacy" };
    expect(scopeOf(forcedLegacy)).toBe("legacy");
    expect(selectionControl(row({ status: "retired" }), "sandbox")).toMatchObject({ kind: "pill", label: "History" });
    expect(selectionControl(row({ liveEligible: true }), "sandbox")).toMatchObject({ kind: "toggle", label: "Sandbox selectable" });
    expect(selectionControl(row({ sourceType: "ui_alias" }), "showcase")).toMatchObject({ label: "UI alias" });
  });
});

describe("telemetry", () => {
  it("is the same synthetic telemetry on every render", () => {
    expect(syntheticTelemetry("openai", "gpt-4o")).toEqual(syntheticTelemetry("openai", "gpt-4o"));
    const t = syntheticTelemetry("ab", "");
    expect(t.latency).toBe(`${80 + (195 % 300)}ms`);
    expect(t.errorRate).toBe("4.5%");
    expect(t.sparkline).toHaveLength(12);
  });

  it("says no live sample for what the live record lacks", () => {
    const t = liveTelemetry(row({ name: "gpt-4o" }), { "gpt-4o": { requests: 3, avg_latency_ms: 0 } });
    expect(t).toEqual({ latency: "no live sample", errorRate: "no live sample", requests: "3", sparkline: [] });
  });
});

describe("observed rows and counts", () => {
  const provider = { key: "openai", name: "OpenAI", color: "#fff", icon: "O" };
  it("lists a raw model the catalog does not know, once, and skips Live-eligible names", () => {
    const rows = observedRows(
      {
        provider,
        names: [" vexa-test-embedder ", "gpt-4o", "vexa-test-embedder", ""],
        resolve: (n) => (n === "gpt-4o" ? { id: "gpt-4o", status: "current", liveEligible: true } : null),
      },
      new Set(),
    );
    expect(rows.map((r) => r.id)).toEqual(["observed-live:openai:vexa-test-embedder"]);
    expect(readinessOf(rows[0])).toBe("A");
    expect(selectionControl(rows[0], "live")).toMatchObject({ label: "Observed raw" });
    const counts = modelCounts([...rows, row({ liveEligible: true }), row({})]);
    expect(counts).toMatchObject({ cataloged: 2, live: 1, apiGap: 1, observed: 1 });
    expect(countsLine(counts)).toBe("0 Demo/Sandbox · 1 not Live-integrated · 0 aliases · 0 restricted · 0 legacy · 1 observed raw");
  });

  it.each([
    [null, null],
    [0, null],
    [128000, { fill: 6.4, label: "128k" }],
    [2_000_000, { fill: 100, label: "2.0M" }],
    [1000, { fill: 0.05, label: "1k" }],
  ])("context %s", (ctx, bar) => {
    expect(contextBar(ctx)).toEqual(bar);
  });
});
