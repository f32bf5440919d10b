// The burn rate engine panel's texts: one card per burn row with its window
// bar and four values, and the panel's subtitle and empty text.
import { type BurnRow, groupedNumber } from "../../../modules/useCockpitProjectScope/index";
import { objectOrNull } from "../../../runtime/json";

export function engineSubtitle(appMode: string, burnData: unknown, liveSummaryAvailable: boolean): string {
  if (appMode === "live") return liveSummaryAvailable ? "Measured Live window" : "Live unavailable";
  const label = objectOrNull(objectOrNull(burnData)?.burn_provenance)?.label;
  return typeof label === "string" && label !== "" ? label : `${appMode} synthetic`;
}

export function engineEmptyText(appMode: string): string {
  return appMode === "live" ? "LIVE BURN TELEMETRY UNAVAILABLE" : "NO SYNTHETIC BURN SCENARIO ACTIVE";
}

export function compactNumber(value: number | null | undefined): string {
  if (typeof value !== "number" || Number.isNaN(value)) return "Unavailable";
  if (value >= 1e9) return `${(value / 1e9).toFixed(1)}B`;
  if (value >= 1e6) return `${(value / 1e6).toFixed(1)}M`;
  if (value >= 1e3) return `${(value / 1e3).toFixed(0)}k`;
  return groupedNumber(value);
}

const RED = "#EF4444";
const AMBER = "#F59E0B";
const GREEN = "#10B981";
const CYAN = "#22D3EE";
const UNKNOWN = "#94A3B8";

export interface EngineCard {
  providerId: string;
  name: string;
  color: string;
  tag: string;
  tagColor: string;
  windowText: string;
  barPercent: number;
  barColor: string;
  tokensUsed: string;
  remaining: string;
  remainingColor: string;
  avgMsg: string;
  runway: string;
  runwayColor: string;
  windowCost: string;
}

export function windowCostText(cost: number | null, partial: boolean): string {
  if (cost === null) return "—";
  return `${partial ? "≥" : ""}$${cost.toFixed(4)}`;
}

export function engineCard(row: BurnRow): EngineCard {
  const limit = row.dailyLimit;
  const percent = limit !== null && limit > 0 ? Math.min((row.tokensInWindow / limit) * 100, 100) : 0;
  const remaining = row.remainingTokens;
  const runway = row.runwayRequests;
  return {
    providerId: row.providerId,
    name: row.name,
    color: row.color,
    tag: row.synthetic ? "SYNTHETIC" : "MEASURED",
    tagColor: row.synthetic ? "#C084FC" : GREEN,
    windowText: ` · ${row.windowLabel} WINDOW`,
    barPercent: percent,
    barColor: percent > 80 ? RED : percent > 50 ? AMBER : row.color,
    tokensUsed: compactNumber(row.tokensInWindow),
    remaining: compactNumber(remaining),
    remainingColor: remaining === null ? UNKNOWN : remaining < 1000 ? RED : GREEN,
    avgMsg: compactNumber(row.avgMsgTokens),
    runway: runway === null ? "Unavailable" : `${compactNumber(runway)} req`,
    runwayColor: runway === null ? UNKNOWN : runway < 100 ? RED : CYAN,
    windowCost: windowCostText(row.costInWindow, row.costPartial),
  };
}
