// The summary cards' figures over the sources the scope shows: the nearest
// forecast exhaustion, the mean confidence score, and how many providers
// have a configured plan.
import type { SourceEstimate } from "./runway-local";
import { scopeSources, type ProviderRow, type Scope } from "./runway-texts";

export interface RunwaySummary {
  inScope: SourceEstimate[];
  nearest: SourceEstimate | undefined;
  meanScore: number | null;
  configured: number;
}

export function runwaySummary(rows: readonly ProviderRow[], scope: Scope): RunwaySummary {
  const sources = scopeSources(scope);
  const inScope = rows.flatMap((r) => sources.map((s) => r.entry[s]).filter((e): e is SourceEstimate => !!e));
  const nearest = inScope
    .filter((e) => e.runway.likely_hours !== null && Number.isFinite(e.runway.likely_hours))
    .sort((a, b) => (a.runway.likely_hours as number) - (b.runway.likely_hours as number))[0];
  const meanScore = inScope.length ? Math.round(inScope.reduce((a, e) => a + e.confidence.score, 0) / inScope.length) : null;
  const configured = rows.filter((r) => r.entry.plan.configured).length;
  return { inScope, nearest, meanScore, configured };
}
