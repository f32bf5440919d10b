// The selected project's telemetry. Live mode has none per project (the
// service does not aggregate it), so every rate stays unknown; the demo
// modes draw theirs from the project's demo figures.
import { metricSum, type ProjectListEntry } from "../../shared";
import { nonNegativeOrNull, numericOrNull } from "../../../runtime/json";

export type TrafficRange = "1h" | "24h" | "7d" | "30d";
export const TRAFFIC_RANGES: readonly TrafficRange[] = ["1h", "24h", "7d", "30d"];

export interface ProjectTelemetry {
  available: boolean;
  tpm: number | null;
  tps: number | null;
  avgLatencyMs: number | null;
  p99LatencyMs: number | null;
  errorRate: number | null;
  daily: number | null;
  hourly: number | null;
  monthly: number | null;
  annual: number | null;
  burnVelocity: number | null;
  daysRemaining: string;
  revenue: number;
  profit: number;
  roi: string;
  budgetPercent: number;
  traffic: Record<TrafficRange, number[]>;
}

const DAY_MS = 86_400_000;
const EMPTY_TRAFFIC: Record<TrafficRange, number[]> = { "1h": [], "24h": [], "7d": [], "30d": [] };

export function roiText(revenue: number, profit: number): string {
  return revenue > 0 ? ((profit / revenue) * 100).toFixed(1) : "0.0";
}

export const budgetPercent = (spent: number | null, limit: number | null) => Math.min(100, Math.max(0, ((spent ?? 0) / Math.max(1, limit ?? 0)) * 100));

export function daysLeft(limit: number, spent: number, velocity: number | null, appMode: string): string {
  if (velocity !== null && velocity > 0) return String(Math.max(0, Math.round((limit - spent) / velocity)));
  return appMode === "live" ? "—" : "∞";
}

export function projectTelemetry(project: ProjectListEntry, appMode: string, now: number, random: () => number = Math.random): ProjectTelemetry {
  const spent = project.spent ?? 0;
  const limit = project.limit ?? 0;
  const recordRevenue = nonNegativeOrNull(numericOrNull(project.revenue));
  const recordProfit = nonNegativeOrNull(numericOrNull(project.profit));
  const percent = budgetPercent(project.spent, project.limit);
  if (appMode === "live") {
    const revenue = recordRevenue ?? 0;
    const profit = recordProfit ?? 0;
    return {
      available: false,
      tpm: null,
      tps: null,
      avgLatencyMs: null,
      p99LatencyMs: null,
      errorRate: null,
      daily: null,
      hourly: null,
      monthly: null,
      annual: null,
      burnVelocity: null,
      daysRemaining: "—",
      revenue,
      profit,
      roi: roiText(revenue, profit),
      budgetPercent: percent,
      traffic: EMPTY_TRAFFIC,
    };
  }
  const tpm = metricSum(project, "tpm").value;
  const days = Math.max(1, Math.floor((now - project.createdAt) / DAY_MS));
  const daily = spent > 0 ? spent / days : 0;
  const revenue = recordRevenue ?? spent * (2.5 + random() * 2);
  const profit = recordProfit ?? spent * (1.2 + random());
  const series = (n: number, lo: number, hi: number, scale = 1) => Array.from({ length: n }, () => tpm * (lo + random() * (hi - lo)) * scale);
  return {
    available: true,
    tpm,
    tps: Math.round(tpm / 60),
    avgLatencyMs: 120 + random() * 280,
    p99LatencyMs: 450 + random() * 600,
    errorRate: random() * 2.5,
    daily,
    hourly: daily / 24,
    monthly: spent,
    annual: spent * 12,
    burnVelocity: daily,
    daysRemaining: daysLeft(limit, spent, daily, appMode),
    revenue,
    profit,
    roi: roiText(revenue, profit),
    budgetPercent: percent,
    traffic: { "1h": series(12, 0.7, 1.3), "24h": series(24, 0.5, 1.5), "7d": series(7, 0.6, 1.4, 1440), "30d": series(30, 0.5, 1.5, 1440) },
  };
}

// Sparkline points: x spread evenly, y from the bottom up to 75 % of the
// height; null when there is nothing to draw.
export function sparkline(values: number[], width: number, height: number): string | null {
  const max = Math.max(0, ...values);
  if (values.length < 2 || !(max > 0)) return null;
  return values.map((v, i) => `${((i / (values.length - 1)) * width).toFixed(1)},${(height - (v / max) * height * 0.75).toFixed(1)}`).join(" ");
}
