// What the burn views read from burn data of any mode: the live summary
// (only measured live velocities count) and one row per provider with its
// registry name and colour.
import { finiteOrNull, type JsonObject as Json } from "../../../../runtime/json";
import { PROVIDER_META } from "../../../../runtime/index";
import { isRecord } from "./demo-storage";

export interface BurnSummary {
  available: boolean;
  totalVelocity: number;
  label: string;
}

export interface BurnRow {
  providerId: string;
  name: string;
  color: string;
  velocity: number;
  tokensInWindow: number;
  // Unknown (null) in Live where the service has no figure; a demo row always has one.
  dailyLimit: number | null;
  remainingTokens: number | null;
  avgMsgTokens: number;
  runwayRequests: number | null;
  costInWindow: number | null;
  costPartial: boolean;
  costBurnRatePerMin: number | null;
  windowHours: number;
  windowLabel: string;
  synthetic: boolean;
  provenance: unknown;
}

function velocities(burn: unknown): Record<string, number> {
  const raw = isRecord(burn) && isRecord(burn.velocities) ? burn.velocities : {};
  const out: Record<string, number> = {};
  for (const [id, v] of Object.entries(raw)) {
    const n = finiteOrNull(v);
    if (n !== null) out[id] = n;
  }
  return out;
}

export function burnSummary(appMode: unknown, burn: unknown): BurnSummary {
  const list = Object.values(velocities(burn));
  if (appMode !== "live" || list.length === 0) return { available: false, totalVelocity: 0, label: "Unavailable" };
  const total = list.reduce((a, v) => a + Math.max(0, v), 0);
  return { available: true, totalVelocity: total, label: Math.round(total).toLocaleString() };
}

// One row per provider in the data (its velocities and its provider rows),
// fastest first, then by id.
export function burnRows(appMode: unknown, burn: unknown): BurnRow[] {
  if (!isRecord(burn)) return [];
  const live = appMode === "live";
  const speeds = velocities(burn);
  const rows = (Array.isArray(burn.providers) ? burn.providers : []).filter(isRecord) as Json[];
  const byId = new Map(rows.filter((r) => typeof r.provider_id === "string").map((r) => [r.provider_id as string, r]));
  const costs = isRecord(burn.costs) ? burn.costs : {};
  const rates = isRecord(burn.cost_burn_rates_usd_per_min) ? burn.cost_burn_rates_usd_per_min : {};
  const ids = [...new Set([...Object.keys(speeds), ...byId.keys()])];
  const known = (n: number | null) => (live ? n : (n ?? 0));
  return ids
    .map((id): BurnRow => {
      const r = byId.get(id) ?? {};
      const meta = PROVIDER_META[id];
      const windowCost = finiteOrNull(r.cost_in_window) ?? finiteOrNull(costs[id]);
      return {
        providerId: id,
        name: meta?.name || id,
        color: meta?.color || "#888888",
        velocity: speeds[id] ?? finiteOrNull(r.velocity) ?? 0,
        tokensInWindow: finiteOrNull(r.tokens_in_window) ?? 0,
        dailyLimit: known(finiteOrNull(r.daily_limit)),
        remainingTokens: known(finiteOrNull(r.remaining_tokens)),
        avgMsgTokens: finiteOrNull(r.avg_msg_tokens) ?? 0,
        runwayRequests: known(finiteOrNull(r.runway_requests)),
        costInWindow: live ? windowCost : (windowCost ?? 0),
        costPartial: live && r.cost_partial === true,
        costBurnRatePerMin: finiteOrNull(r.cost_burn_rate_usd_per_min) ?? finiteOrNull(rates[id]),
        windowHours: finiteOrNull(r.window_hours) ?? 0.083,
        windowLabel: typeof r.window_label === "string" && r.window_label !== "" ? r.window_label : "5m",
        synthetic: !live,
        provenance: r.provenance ?? burn.burn_provenance ?? null,
      };
    })
    .sort((a, b) => b.velocity - a.velocity || (a.providerId < b.providerId ? -1 : a.providerId > b.providerId ? 1 : 0));
}
