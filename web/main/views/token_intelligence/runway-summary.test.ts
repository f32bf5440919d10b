import { describe, expect, it } from "vitest";
import { EMPTY_PLAN, type SourceEstimate } from "./runway-local";
import { runwaySummary } from "./runway-summary";
import type { ProviderRow } from "./runway-texts";

// Only the fields the summary reads.
const estimate = (provider: string, source: "api" | "frontier", likely_hours: number | null, score: number) =>
  ({ provider, source, runway: { likely_hours }, confidence: { tier: "MEDIUM", score } }) as unknown as SourceEstimate;

const row = (id: string, api: SourceEstimate | null, frontier: SourceEstimate | null, configured: boolean): ProviderRow => ({
  id,
  entry: { plan: { ...EMPTY_PLAN, configured }, api, frontier },
  primary: api ?? frontier,
  hours: 0,
  active: true,
});

const rows = [
  row("openai", estimate("openai", "api", 40, 80), estimate("openai", "frontier", 5, 41), true),
  row("anthropic", estimate("anthropic", "api", 12, 70), null, false),
  row("google", estimate("google", "api", Number.POSITIVE_INFINITY, 30), estimate("google", "frontier", null, 20), true),
];

describe("the summary cards' figures", () => {
  it.each([
    ["ALL", "openai frontier", 5, 48, 5],
    ["API ONLY", "anthropic api", 12, 60, 3],
    ["FRONTIER ONLY", "openai frontier", 5, 31, 2],
  ] as const)("in scope %s the nearest is the %s feed at %sh, mean score %s over %s feeds", (scope, nearest, hours, mean, feeds) => {
    const s = runwaySummary(rows, scope);
    expect(`${s.nearest?.provider} ${s.nearest?.source}`).toBe(nearest);
    expect(s.nearest?.runway.likely_hours).toBe(hours);
    expect(s.meanScore).toBe(mean);
    expect(s.inScope).toHaveLength(feeds);
    expect(s.configured).toBe(2);
  });

  it("has no nearest when no feed has a finite runway, and no score without feeds", () => {
    expect(runwaySummary([rows[2]], "ALL").nearest).toBeUndefined();
    expect(runwaySummary([row("meta", null, null, false)], "ALL")).toEqual({ inScope: [], nearest: undefined, meanScore: null, configured: 0 });
  });
});
