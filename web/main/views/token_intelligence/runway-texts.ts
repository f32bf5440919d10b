// The texts of the Token Intelligence view: runway labels and their
// explanations, hours, dates, pace and confidence, provenance badges, and
// the provider row order. Unknown reads "—", never a number.
import type { ProviderEntry, RunwayPayload, SourceEstimate, Tier } from "./runway-local";
import { isFiniteNumber } from "../../../runtime/json";
import { madeOnFirstUse } from "../../../runtime/made-on-first-use";

// Rows are drawn on every tick: each toLocaleDateString call with options
// would build a formatter of its own.
const calendarDay = madeOnFirstUse(() => new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", year: "numeric" }));
const monthDay = madeOnFirstUse(() => new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" }));

// A plan's day ("2026-04-01") as a local date in the page's locale.
export function planDayText(day: string): string {
  const date = new Date(`${day}T00:00:00`);
  return Number.isNaN(date.getTime()) ? String(date) : calendarDay().format(date);
}

// "~" and a duration: days from 48 hours on (one decimal below 10 days), else hours and minutes.
export function hoursText(h: number | null | undefined): string {
  if (h === null || h === undefined || !Number.isFinite(h)) return "—";
  if (h <= 0) return "0m";
  if (h >= 48) {
    const d = h / 24;
    return `~${d < 10 ? d.toFixed(1) : Math.round(d)}d`;
  }
  const whole = Math.floor(h);
  const minutes = Math.round((h - whole) * 60);
  if (whole === 0) return `~${minutes}m`;
  if (whole < 10 && minutes > 0) return `~${whole}h ${minutes}m`;
  return `~${whole}h`;
}

export function runwayLabel(e: SourceEstimate | null, planConfigured: boolean): string {
  if (!e) return planConfigured ? "NO TELEMETRY YET" : "CONFIGURE PLAN";
  switch (e.runway.status) {
    case "configure_plan":
      return "CONFIGURE PLAN";
    case "no_recent_activity":
      return "NO RECENT ACTIVITY";
    case "cost_incomplete":
      return "COST UNKNOWN";
    case "exhausted":
      return "EXHAUSTED";
    case "unlimited_free_tier":
      return "UNLIMITED";
    default: {
      const h = e.runway.likely_hours;
      return h !== null && Number.isFinite(h) ? hoursText(h) : "UNAVAILABLE";
    }
  }
}

export function runwayExplanation(e: SourceEstimate | null): string {
  if (!e) return "No telemetry or runway context is available for this source yet.";
  switch (e.runway.status) {
    case "configure_plan":
      return "Add plan balance and reset context before runway can be forecast.";
    case "no_recent_activity":
      return "Telemetry exists, but there is not enough recent burn to project depletion yet.";
    case "cost_incomplete":
      return "Some monitored spend has no knowable cost, so the remaining balance and runway cannot be forecast.";
    case "exhausted":
      return "Configured balance for this source is already at or below zero.";
    case "unlimited_free_tier":
      return "This source is treated as free-tier without an enforced balance cap.";
    default:
      return e.runway.likely_hours !== null && Number.isFinite(e.runway.likely_hours)
        ? "Confidence-aware likely runway forecast for this source."
        : "Runway is unavailable with the current source data.";
  }
}

export const PACE: Readonly<Record<string, { label: string; tooltip: string }>> = Object.freeze({
  insufficient_data: {
    label: "PACE · UNKNOWN",
    tooltip: "Pace compares recent burn against the 7-day baseline. There is not enough signal yet to classify direction.",
  },
  accelerating: { label: "PACE · ▲ ACCELERATING", tooltip: "Recent burn is running above the 7-day baseline, so depletion pressure is increasing." },
  decelerating: { label: "PACE · ▼ DECELERATING", tooltip: "Recent burn is running below the 7-day baseline, so depletion pressure is easing." },
  steady: { label: "PACE · ─ STEADY", tooltip: "Recent burn is tracking close to the 7-day baseline." },
});
export const paceOf = (direction: string | undefined) => PACE[direction ?? ""] ?? PACE.insufficient_data;

export function confidenceTooltip(tier: Tier | null, score: number | null): string {
  const meaning = tier === "HIGH" ? "well-supported" : tier === "MEDIUM" ? "usable with some uncertainty" : "thinly supported and should be treated cautiously";
  return `Confidence reflects freshness, burn stability, sample depth, and plan completeness.${score !== null ? ` Score ${score}.` : ""} ${tier ?? "LOW"} confidence means this forecast is ${meaning}.`;
}

export const PROVENANCE: Readonly<Record<string, { badge: string; color: string; explanation: string }>> = Object.freeze({
  api_verified: { badge: "[LIVE] API", color: "#22C55E", explanation: "Verified API/gateway telemetry for this provider." },
  api_proxy: { badge: "[LIVE] PROXY", color: "#34D399", explanation: "Live API telemetry captured from requests routed through Vexa's local proxy." },
  api_polling: { badge: "[LIVE] POLL", color: "#67E8F9", explanation: "Live API telemetry captured from provider-polled admin usage endpoints." },
  api_assistant: { badge: "EST ≈", color: "#94A3B8", explanation: "Live API telemetry captured from successful Vexa Assistant cloud requests." },
  api_mixed: {
    badge: "[LIVE] MIX",
    color: "#C4B5FD",
    explanation:
      "Live API telemetry intentionally combines proxy-captured requests, provider-polled admin usage, and any successful Vexa Assistant cloud requests.",
  },
  api_legacy: { badge: "[LIVE] LEGACY", color: "#FBBF24", explanation: "Live API telemetry exists, but some rows predate modern capture-method tagging." },
  frontier_estimated: { badge: "[DOM] FRONTIER", color: "#F59E0B", explanation: "Estimated browser/DOM telemetry from tracked Zodovira sessions." },
  demo_api: { badge: "[DEMO] API", color: "#C4B5FD", explanation: "Demo API telemetry generated in the current demo mode only." },
  demo_frontier: { badge: "[DEMO] DOM", color: "#C4B5FD", explanation: "Demo Zodovira/browser telemetry generated in the current demo mode only." },
  demo_configured: { badge: "[DEMO]", color: "#C4B5FD", explanation: "Demo-only configured plan context for this mode." },
  user_configured: { badge: "CFG ⚙", color: "#60A5FA", explanation: "User-configured live plan or balance context." },
});
const DERIVED = { badge: "EST ≈", color: "#94A3B8", explanation: "Derived state from the currently available telemetry and plan context." };
export const provenanceOf = (p: string | null | undefined) => PROVENANCE[p ?? ""] ?? DERIVED;

const SHORT_NAMES: Readonly<Record<string, string>> = {
  api_proxy: "API proxy capture",
  api_polling: "API admin polling",
  api_assistant: "API assistant cloud",
  api_mixed: "API mixed live telemetry",
  api_legacy: "API legacy live rows",
  frontier_estimated: "Zodovira estimated",
  demo_api: "Demo API",
  demo_frontier: "Demo Zodovira",
};

export function sourceLabel(e: SourceEstimate, live: boolean): string {
  if (!live) return e.source === "api" ? "Demo API" : "Demo Zodovira";
  if (e.source === "frontier") return "Zodovira estimated";
  return SHORT_NAMES[e.provenance] ?? "API verified";
}

export function ageText(minutes: number | null | undefined): string {
  if (minutes === null || minutes === undefined || !Number.isFinite(minutes)) return "No freshness signal";
  if (minutes < 1) return "Just now";
  if (minutes < 60) return `${Math.floor(minutes)}m ago`;
  if (minutes < 1440) return `${Math.floor(minutes / 60)}h ago`;
  return `${Math.floor(minutes / 1440)}d ago`;
}

export function forecastDateText(iso: string | null, kind: "likely" | "current_pace", tier: Tier | null): string {
  if (!iso) return "—";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "—";
  const day = monthDay().format(d);
  if (kind === "current_pace" || tier === "HIGH") return `${day}, ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
  if (tier === "MEDIUM") {
    const h = d.getHours();
    return `${day}, ${h < 12 ? "morning" : h < 17 ? "afternoon" : h < 21 ? "evening" : "late"}`;
  }
  return `Around ${day}`;
}

export const moneyText = (v: number | null | undefined): string => (isFiniteNumber(v) ? `$${v.toFixed(2)}` : "—");

export function compactCount(v: number | null | undefined): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return "—";
  const a = Math.abs(v);
  if (a >= 1e9) return `${(v / 1e9).toFixed(1)}B`;
  if (a >= 1e6) return `${(v / 1e6).toFixed(1)}M`;
  if (a >= 1e3) return `${(v / 1e3).toFixed(1)}k`;
  return String(Math.round(v * 100) / 100);
}

export function planTypeText(t: string): string {
  if (!t) return "Unconfigured";
  return t
    .split(/[-_]/)
    .filter(Boolean)
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join(" ");
}

export type Scope = "ALL" | "API ONLY" | "FRONTIER ONLY";
export const scopeSources = (scope: Scope): ("api" | "frontier")[] =>
  scope === "API ONLY" ? ["api"] : scope === "FRONTIER ONLY" ? ["frontier"] : ["api", "frontier"];

export function sourceHours(e: SourceEstimate): number {
  if (e.runway.status === "exhausted") return 0;
  const h = e.runway.likely_hours;
  return h !== null && Number.isFinite(h) && h >= 0 ? h : Number.POSITIVE_INFINITY;
}

// The in-scope source with data whose runway is shortest (ties by source name).
export function primarySource(entry: ProviderEntry, scope: Scope): SourceEstimate | null {
  let best: SourceEstimate | null = null;
  for (const s of scopeSources(scope)) {
    const e = entry[s];
    if (!e) continue;
    if (!best || sourceHours(e) < sourceHours(best)) best = e;
  }
  return best;
}

export interface ProviderRow {
  id: string;
  entry: ProviderEntry;
  primary: SourceEstimate | null;
  hours: number;
  active: boolean;
}

export function providerRows(payload: RunwayPayload, scope: Scope, nameOf: (id: string) => string): ProviderRow[] {
  const rows = Object.entries(payload.providers).map(([id, entry]) => {
    const primary = primarySource(entry, scope);
    const inScope = scopeSources(scope).some((s) => !!entry[s]);
    return { id, entry, primary, hours: primary ? sourceHours(primary) : Number.POSITIVE_INFINITY, active: inScope || entry.plan.configured };
  });
  return rows.sort((a, b) => {
    if (a.hours !== b.hours) return a.hours < b.hours ? -1 : 1;
    if (a.entry.plan.configured !== b.entry.plan.configured) return a.entry.plan.configured ? -1 : 1;
    return nameOf(a.id).localeCompare(nameOf(b.id));
  });
}

// Used share of the credit, 0-100, when the credit and the remaining balance are known.
export function usedPercent(credit: number | null, remaining: number | null | undefined): number | null {
  if (credit === null || !(credit > 0) || remaining === null || remaining === undefined) return null;
  return Math.min(100, Math.max(0, ((credit - Math.max(remaining, 0)) / credit) * 100));
}

export function balanceLine(credit: number | null, remaining: number | null | undefined): { text: string; red: boolean } {
  if (typeof remaining === "number" && remaining < 0) return { text: `${moneyText(Math.abs(remaining))} over configured credit`, red: true };
  if (typeof remaining === "number" && credit !== null) return { text: `${moneyText(remaining)} left of ${moneyText(credit)}`, red: remaining <= 0 };
  if (credit !== null) return { text: `${moneyText(credit)} configured`, red: false };
  return { text: "Plan not configured", red: false };
}
