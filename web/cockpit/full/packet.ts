// The Full cockpit's telemetry packet: one record of every readout the five
// forms draw, rebuilt from the snapshot, the mode, the selected Full cells
// and the display flags. Pure apart from the local clock passed in.
import { type JsonObject as Json, numericOr, numericOrNull, objectOrNull } from "../../runtime/json";
import { costNote, formatUsd, formatUsdPrecise, budgetRunway, type BudgetAlertBanner, type SpendAmount } from "../../modules/useCockpitProjectScope/index";
import { modelPresentation, modelReadout, shortModelName, type ActiveModel } from "../../modules/useCockpitProjectScope/index";
import { compactCount, defconLevelOf, type CellValue } from "../../modules/cockpit-surface-capabilities/index";
import { fullWindowSize, type WindowSize } from "./window-size";

export const MUTED = "rgba(255,255,255,0.42)";
const GREEN = "#6EE7B7";
const AMBER = "#FCD34D";
const RED = "#F87171";
const BLUE = "#93C5FD";
const DEMO_ACCENT = "#C4B5FD";

export interface Readout {
  id: string;
  label: string;
  value: string;
  tone: string;
  title: string;
  sourceLabel?: string;
  subLabel?: string;
  defconLevel?: number;
  badge?: string;
  animatePulse?: boolean;
  available?: boolean;
  ratio?: number | null;
}

export interface ModeInfo {
  label?: string;
  accent?: string;
  background?: string;
  border?: string;
  dot?: string;
  note?: string;
}

export interface PacketInputs {
  snapshot: Json | null;
  modeMeta: ModeInfo;
  liveTelemetryEnabled: boolean;
  signalCells: readonly CellValue[];
  banner: BudgetAlertBanner | null;
  projectViewBadge: { active: boolean; label: string; value: string; tone?: string; color?: string } | null;
  sync: { label: string; tone: string };
  visualForm: string;
  horizonLaidBack: boolean;
  prismPulseRail: boolean;
  prismPulseRailOnly: boolean;
  showAgentTracker?: boolean;
  globalSpend?: number | null;
  now: Date;
}

export interface ForecastDay {
  dayLabel: string;
  label: string;
  value: string;
  delta: string;
  title: string;
}

export interface PulseRailItem {
  id: string;
  label: string;
  value: string;
  tone: string;
  title: string;
  sourceLabel: string;
  // Model items carry the name as shown and the id it was read from.
  model?: { display: string; raw: string };
}

export interface PulseRail {
  visible: boolean;
  demo: boolean;
  modeLabel: string;
  items: PulseRailItem[];
  railOnlyArmed: boolean;
  railOnly: boolean;
  playbackCycles: number;
  label: string;
  title: string;
  playbackKey: string;
}

export interface CockpitPacket {
  themeId: string;
  themeLabel: string;
  geometry: WindowSize;
  mode: { label: string; accent: string; background: string; border: string; dot: string; note: string };
  sync: { label: string; tone: string };
  model: Readout & { sourceDetail: string; shortLabel: string; status: string };
  spend: Readout;
  dailySpend: Readout;
  tokens: Readout;
  requests: Readout;
  rpm: Readout;
  tpm: Readout;
  defcon: Readout;
  budgetPressure: Readout & { ratio: number | null; spendUnknown: boolean; spendFloor: boolean; armed: boolean };
  contextSummary: Readout & { ratio: number | null };
  runway: Readout & { days: number | null };
  velocity: Readout;
  trendPoints: number[];
  forecast: ForecastDay[];
  horizon: {
    phase: string;
    label: string;
    tone: string;
    asset: string;
    fallbackAsset: string;
    runwayDays: number | null;
    trajectoryRatio: number;
    title: string;
    laidBackEnabled: boolean;
  };
  trajectory: Readout & { points: number[] };
  posturePill: Readout | null;
  selectedMetrics: Readout[];
  selectedPrimary: Readout[];
  selectedSecondary: Readout[];
  selectedOverflow: { count: number; label: string; title: string } | null;
  vectorRows: (Readout & { status: string; statusTone: string; statusTitle: string })[];
  prismPulseRail: PulseRail;
  prismHero: { kind: "sandbox" | "showcase" | "live"; undertone: string; wash: string; ring: string; glint: string; preCue: boolean; preCueTitle: string };
  themeSlots: Record<string, Readout[]>;
  projectViewBadge: PacketInputs["projectViewBadge"];
}

function percent(ratio: number): string {
  return `${Math.round(ratio * 100)}%`;
}

function clamp01(n: number): number {
  return Math.min(1, Math.max(0, n));
}

function fromCell(cells: readonly CellValue[], id: string, fallback: Readout): Readout {
  const cell = cells.find((c) => c.id === id);
  if (!cell) return fallback;
  return {
    ...fallback,
    label: cell.label || fallback.label,
    value: cell.value || fallback.value,
    tone: cell.tone || fallback.tone,
    title: cell.title || fallback.title,
    ...(cell.defconLevel !== undefined ? { defconLevel: cell.defconLevel } : {}),
    ...(cell.badge !== undefined ? { badge: cell.badge } : {}),
    ...(cell.pulse !== undefined ? { animatePulse: cell.pulse } : {}),
  };
}

function modelOf(value: unknown): ActiveModel | null {
  const m = objectOrNull(value);
  return m && typeof m.status === "string" ? (m as unknown as ActiveModel) : null;
}

function modelReadoutOf(s: Json | null, live: boolean, mode: ModeInfo): CockpitPacket["model"] {
  const model = s ? modelOf(s.currentModel) : null;
  if (model?.status === "active") {
    const api = model.source === "api";
    const source = api ? "API" : model.modelSignalSource === "ledger_calculation_model" ? "LEDGER" : "FRONTIER";
    const label = modelReadout(model, {}, false).text;
    return {
      id: "model",
      label,
      value: label,
      shortLabel: modelPresentation(label, source).compactWidthLabel,
      status: "active",
      sourceLabel: source,
      sourceDetail: api ? "API verified" : "Zodovira observed",
      tone: api ? GREEN : "rgba(103,232,249,0.88)",
      title: api ? `API Model: ${label}. Source: API. Scope: API.` : `Zodovira Model: ${label}. Source: ${source}. Scope: Zodovira.`,
    };
  }
  if (model?.status === "detecting") {
    return {
      id: "model",
      label: "Detecting...",
      value: "Detecting...",
      shortLabel: "Detecting",
      status: "detecting",
      sourceLabel: "PENDING",
      sourceDetail: "Model detection pending",
      tone: "rgba(255,255,255,0.38)",
      title: "Model detection is still pending.",
    };
  }
  if (live) {
    return {
      id: "model",
      label: "--",
      value: "--",
      shortLabel: "--",
      status: "unavailable",
      sourceLabel: "UNKNOWN",
      sourceDetail: "No active model evidence",
      tone: "rgba(255,255,255,0.40)",
      title: "No active model is available.",
    };
  }
  const label = mode.label || "Demo Mode";
  return {
    id: "model",
    label,
    value: label,
    shortLabel: label,
    status: "demo",
    sourceLabel: "DEMO",
    sourceDetail: "Demo mode model evidence",
    tone: mode.accent ?? DEMO_ACCENT,
    title: "Demo model identity.",
  };
}

function budgetPressureOf(s: Json | null, live: boolean, mode: ModeInfo): CockpitPacket["budgetPressure"] {
  const limit = numericOr(s?.budgetLimit, 0);
  const spend: SpendAmount = { amount: s ? numericOrNull(s.budgetSpend) : null, partial: s?.budgetSpendPartial === true };
  const ratio = limit > 0 && spend.amount !== null ? Math.min(spend.amount / limit, 1) : null;
  const level = objectOrNull(s?.currentBudgetAlert)?.level;
  const tone =
    level === "limit"
      ? RED
      : level === "warning" || (ratio !== null && ratio >= 0.85)
        ? AMBER
        : ratio !== null
          ? GREEN
          : live
            ? BLUE
            : (mode.accent ?? DEMO_ACCENT);
  const base = { id: "budgetPressure", ratio, tone, spendUnknown: false, spendFloor: false, armed: s?.budgetEnforcementEnabled === true && limit > 0 };
  if (limit <= 0) {
    if (s?.budgetEnforcementEnabled === true) {
      return {
        ...base,
        available: false,
        label: "Budget limit missing",
        value: "NO LIMIT",
        title: "Budget enforcement is on, but no positive budget limit is available.",
      };
    }
    return {
      ...base,
      available: false,
      label: "Budget unarmed",
      value: live ? "UNARMED" : "DEMO",
      title: "No positive enforced budget limit is available for budget pressure.",
    };
  }
  if (spend.amount === null) {
    return {
      ...base,
      available: false,
      spendUnknown: true,
      tone: MUTED,
      label: "Month spend unknown",
      value: "--",
      title: "This month's spend is unknown, so budget pressure is not shown.",
    };
  }
  const floor = spend.partial && (ratio ?? 0) < 1;
  const prefix = floor ? "≥" : "";
  return {
    ...base,
    available: true,
    spendFloor: floor,
    label: `${prefix}${percent(ratio ?? 0)} budget`,
    value: `${formatUsd(spend.amount)} / ${formatUsd(limit)}`,
    title: `Budget pressure uses this month's spend ${formatUsd(spend.amount)} and limit ${formatUsd(limit)}. ${costNote(spend.partial)}`,
  };
}

function contextOf(s: Json | null): CockpitPacket["contextSummary"] {
  const frontier = objectOrNull(s?.frontierContextPressure);
  if (frontier) {
    const raw = numericOrNull(frontier.score) ?? numericOrNull(frontier.observedFillRatio);
    const ratio = raw === null ? null : clamp01(raw);
    const bandText = [frontier.band, frontier.state].find((v) => typeof v === "string" && v.trim() !== "");
    const band = (typeof bandText === "string" ? bandText : "observed").trim().toLowerCase();
    const extras = [
      ["Provider", frontier.provider],
      ["Model", frontier.model],
      ["Confidence", frontier.confidence],
    ]
      .filter(([, v]) => typeof v === "string" && v !== "")
      .map(([k, v]) => `${k}: ${v}.`);
    return {
      id: "contextSummary",
      available: true,
      ratio,
      label: `Context ${band}`,
      value: ratio === null ? band.toUpperCase() : percent(ratio),
      tone: ratio !== null && ratio >= 0.8 ? AMBER : "#67E8F9",
      sourceLabel: "FRONTIER CONTEXT",
      title: ["Zodovira context pressure only.", ...extras].join(" "),
    };
  }
  const gauge = objectOrNull(s?.contextGauge);
  if (gauge) {
    const stateText = [gauge.state, gauge.posture].find((v) => typeof v === "string" && v.trim() !== "");
    const state = typeof stateText === "string" ? stateText.trim() : "monitored";
    const visuals = objectOrNull(gauge.visuals);
    const raw = numericOrNull(objectOrNull(visuals?.raw)?.pressure_ratio) ?? numericOrNull(visuals?.ring_fill_ratio);
    return {
      id: "contextSummary",
      available: true,
      ratio: raw === null ? null : clamp01(raw),
      label: `Context ${state}`,
      value: state.toUpperCase() || "MONITORED",
      tone: "#A5B4FC",
      sourceLabel: "BACKEND PAGE",
      title: "Backend-owned monitored page context snapshot. This is not blended with API usage telemetry.",
    };
  }
  return {
    id: "contextSummary",
    available: false,
    ratio: null,
    label: "Context unavailable",
    value: "--",
    tone: MUTED,
    sourceLabel: "NO CONTEXT SIGNAL",
    title: "No Zodovira context pressure or backend monitored page context snapshot is available.",
  };
}

function dailyOf(s: Json | null): SpendAmount {
  const d = numericOrNull(s?.dailySpend);
  return d !== null && d >= 0 ? { amount: d, partial: s?.dailySpendPartial === true } : { amount: null, partial: false };
}

function runwayOf(s: Json | null, cells: readonly CellValue[], live: boolean, mode: ModeInfo): CockpitPacket["runway"] {
  const cell = cells.find((c) => c.id === "Runway");
  const limit = numericOr(s?.budgetLimit, 0);
  const spend: SpendAmount = { amount: numericOrNull(s?.budgetSpend), partial: s?.budgetSpendPartial === true };
  const rule = limit > 0 ? budgetRunway(spend, limit, dailyOf(s)) : { days: null, text: "--" };
  if (cell) {
    return {
      id: "Runway",
      label: "RUNWAY",
      value: cell.value,
      tone: cell.tone,
      title: cell.title || "Runway is derived from remaining budget and current daily spend when available.",
      days: rule.days,
    };
  }
  if (limit <= 0) {
    return {
      id: "Runway",
      label: "RUNWAY",
      value: live ? "UNARMED" : "DEMO",
      tone: live ? BLUE : (mode.accent ?? DEMO_ACCENT),
      title: "Runway unavailable because no positive enforced budget limit is available.",
      days: null,
    };
  }
  const tone = rule.text === "0d" ? RED : rule.text === "STABLE" ? GREEN : rule.days === null ? MUTED : rule.days <= 3 ? AMBER : GREEN;
  return {
    id: "Runway",
    label: "RUNWAY",
    value: rule.text,
    tone,
    title:
      rule.text === "--"
        ? "Runway is unknown: this month's spend or the daily burn is unknown."
        : "Runway is this month's remaining budget over the current daily spend.",
    days: rule.days,
  };
}

export function trendPointsOf(s: Json | null, budget: { available?: boolean; ratio: number | null }): number[] {
  const spend = Math.max(0, numericOr(s?.budgetSpend, 0));
  const daily = Math.max(0, numericOr(s?.dailySpend, 0));
  const limit = numericOr(s?.budgetLimit, 0);
  const scale = Math.max(spend, limit, 1);
  const start = Math.max(0, spend - 5 * daily);
  const points = Array.from({ length: 12 }, (_, k) => clamp01((start + ((spend - start) * k) / 11) / scale));
  if (budget.available && budget.ratio !== null) points[11] = budget.ratio;
  return points;
}

function forecastOf(s: Json | null, now: Date): ForecastDay[] {
  const total = numericOrNull(s?.totalSpend);
  const daily = dailyOf(s);
  const projectable = total !== null && total >= 0 && daily.amount !== null && !(daily.amount === 0 && daily.partial);
  const partial = s?.totalSpendPartial === true || daily.partial;
  return Array.from({ length: 5 }, (_, i) => {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + i + 1);
    return {
      dayLabel: day.toLocaleDateString(undefined, { weekday: "short" }).toUpperCase(),
      label: day.toLocaleDateString(undefined, { month: "short", day: "numeric" }),
      value: projectable ? formatUsd((total ?? 0) + (daily.amount ?? 0) * (i + 1)) : "--",
      delta: !projectable ? "--" : (daily.amount ?? 0) > 0 ? `+${formatUsd(daily.amount)}/d` : "flat",
      title: projectable
        ? `5-day spend projection. Global scope. Based on current spend and daily spend when available. ${costNote(partial)}`
        : "5-day spend projection unavailable: current spend or daily spend is unknown. Global scope.",
    };
  });
}

const PHASES = [
  { phase: "sunrise", from: 5, to: 8, label: "SUNRISE", tone: "#FBBF24", title: "Approximate local-time visual mood only; no exact sunrise claim." },
  { phase: "day", from: 8, to: 17, label: "DAY", tone: "#67E8F9", title: "Approximate local-time visual mood only; no exact sun-event claim." },
  { phase: "sunset", from: 17, to: 20, label: "SUNSET", tone: "#C084FC", title: "Approximate local-time visual mood only; no exact sunset claim." },
];
const NIGHT = { phase: "night", label: "NIGHT", tone: "#A5B4FC", title: "Approximate local-time visual mood only; no exact sun-event claim." };

export function horizonPhase(hour: number): { phase: string; label: string; tone: string; title: string } {
  return PHASES.find((p) => hour >= p.from && hour < p.to) ?? NIGHT;
}

function posturePillOf(s: Json | null, banner: BudgetAlertBanner | null): Readout | null {
  if (!s) return null;
  const alert = objectOrNull(s.currentBudgetAlert);
  const message = typeof alert?.message === "string" ? alert.message : "";
  const summary = objectOrNull(s.notificationSummary);
  const counts = objectOrNull(summary?.counts);
  const blocked = numericOrNull(summary?.blockedCount) ?? numericOr(counts?.blocked, 0);
  const enabled = numericOrNull(summary?.enabledCount) ?? numericOr(counts?.enabled, 0);
  const detail = typeof summary?.detail === "string" && summary.detail !== "" ? summary.detail : "";
  if (s.killSwitchActive === true) {
    return {
      id: "posture",
      label: "KILL ARMED",
      value: "KILL ARMED",
      tone: RED,
      title: `Manual kill switch posture is active.${message ? ` ${message}` : ""} Check Limits for the source before resuming traffic.`,
    };
  }
  if (alert?.level === "limit") {
    const label = s.budgetEnforcementEnabled === true ? "LIMIT REACHED" : "LIMIT ENFORCED";
    const scope = typeof alert.scope === "string" && alert.scope.trim() !== "" ? `${normalizeScope(alert.scope)} limit` : "Global limit";
    const title = message || (typeof alert.title === "string" && alert.title) || `${scope} reached.`;
    return { id: "posture", label, value: label, tone: RED, title };
  }
  if (blocked > 0) {
    return {
      id: "posture",
      label: "ALERTS BLOCKED",
      value: "ALERTS BLOCKED",
      tone: AMBER,
      title: detail || banner?.delivery.detail || "Alert delivery is blocked by existing notification projection.",
    };
  }
  if (alert?.level === "warning" && enabled > 0) {
    return {
      id: "posture",
      label: "WARNINGS ON",
      value: "WARNINGS ON",
      tone: AMBER,
      title: detail || message || "Warning posture is armed by projected notification data.",
    };
  }
  return null;
}

export function normalizeScope(scope: string): string {
  const t = scope.trim();
  const lower = t.toLowerCase();
  if (lower.includes("all projects")) return "All Projects";
  if (lower.includes("project")) return "Project";
  if (lower.includes("provider")) return "Provider";
  if (lower.includes("model")) return "Model";
  if (lower.includes("frontier")) return "Zodovira";
  if (/\bapi\b/.test(lower)) return "API";
  if (lower.includes("global")) return "Global";
  if (/^[A-Z]+$/.test(t)) return t[0] + t.slice(1).toLowerCase();
  return t;
}

const SOURCE_BY_ID: Record<string, string> = {
  ProjectSpend: "PROJECT",
  ProjectCount: "PROJECT",
  ProviderCount: "API",
  ApiActiveModel: "API",
  Latency: "API",
  Requests: "API",
  RPM: "API",
  TPM: "API",
  TokensTotal: "API",
  FrontierStatus: "FRONTIER",
  FrontierActiveModel: "FRONTIER",
  BudgetStatus: "BUDGET",
  Runway: "BUDGET",
  KillSwitch: "BUDGET",
  Spend: "GLOBAL",
  DailySpend: "GLOBAL",
  Defcon: "POSTURE",
};

const METRIC_ORDER = [
  "ProjectSpend",
  "Spend",
  "LatestCallCost",
  "BudgetStatus",
  "ProviderCount",
  "FrontierStatus",
  "ApiActiveModel",
  "FrontierActiveModel",
  "Requests",
  "RPM",
  "TPM",
  "DailySpend",
  "TokensTotal",
  "Latency",
  "Runway",
  "Defcon",
  "KillSwitch",
  "Notifications",
  "ProjectCount",
];

export const FORM_SPLITS: Record<string, { primary: number; secondary: number }> = {
  default: { primary: 4, secondary: 4 },
  aperture: { primary: 3, secondary: 5 },
  vector: { primary: 4, secondary: 4 },
  horizon: { primary: 3, secondary: 3 },
  prism: { primary: 3, secondary: 4 },
};

function unavailableText(value: string): boolean {
  const v = value.trim().toUpperCase();
  return v === "" || v === "--" || v === "UNAVAILABLE";
}

function titleCaseIfCaps(label: string): string {
  if (!/^[A-Z0-9 /+-]+$/.test(label)) return label;
  return label
    .toLowerCase()
    .split(" ")
    .map((w) => (w ? w[0].toUpperCase() + w.slice(1) : w))
    .join(" ");
}

function cellTooltip(r: Readout, scope: string, budget: Readout & { available?: boolean }): string {
  const parts: string[] = [];
  if (r.id === "ApiActiveModel") parts.push(`API Model: ${r.value}.`);
  else if (r.id === "FrontierActiveModel") parts.push(`Zodovira Model: ${r.value}.`);
  else parts.push(`${titleCaseIfCaps(r.label)}: ${r.value}.`);
  if ((r.id === "Spend" || r.id === "ProjectSpend" || r.id === "DailySpend") && budget.available) parts.push(`Budget display: ${budget.value}.`);
  if (r.sourceLabel && normalizeScope(r.sourceLabel) !== scope) parts.push(`Source: ${r.sourceLabel}.`);
  parts.push(`Scope: ${scope}.`);
  const byId: Record<string, string> = {
    RPM: "RPM means Requests per minute.",
    TPM: "TPM means Tokens per minute.",
    Runway: "Runway uses remaining budget and current daily spend when those values exist.",
    Defcon: "DEFCON is the burn/posture guard level.",
    KillSwitch: "Kill posture is shown only from projected kill-switch state.",
    BudgetStatus: "Guarded means budget enforcement or warning posture is armed in projected data.",
  };
  if (byId[r.id]) parts.push(byId[r.id]);
  if (r.label.toLowerCase().includes("context")) parts.push("Context is Zodovira/browser/page evidence and is not blended with API usage telemetry.");
  return parts.join(" ");
}

function selectedMetricsOf(cells: readonly CellValue[], budget: Readout & { available?: boolean }): Readout[] {
  const seen = new Set<string>();
  const unique = cells.filter((c) => (seen.has(c.id) ? false : (seen.add(c.id), true)));
  const out = unique.map((c): Readout => {
    const source = c.sourceLabel || c.subLabel || SOURCE_BY_ID[c.id] || "SURFACE";
    const scope = normalizeScope(SOURCE_BY_ID[c.id] ?? source);
    if (unavailableText(c.value)) {
      return {
        id: c.id,
        label: c.label,
        value: "UNAVAILABLE",
        tone: MUTED,
        sourceLabel: source,
        title: `${c.label} is selected for Full but unavailable in the current projection. Scope: ${scope}.`,
        available: false,
      };
    }
    const model = c.id === "ApiActiveModel" || c.id === "FrontierActiveModel";
    const value = model ? modelPresentation(c.value, source).compactWithTier : c.value;
    const r: Readout = {
      id: c.id,
      label: c.label,
      value,
      tone: c.tone,
      title: "",
      sourceLabel: source,
      ...(model || c.subLabel === undefined ? {} : { subLabel: c.subLabel }),
      ...(c.defconLevel !== undefined ? { defconLevel: c.defconLevel } : {}),
      ...(c.badge !== undefined ? { badge: c.badge } : {}),
      ...(c.pulse !== undefined ? { animatePulse: c.pulse } : {}),
      available: true,
    };
    r.title = c.title || cellTooltip(r, scope, budget);
    return r;
  });
  const rank = (id: string) => {
    const i = METRIC_ORDER.indexOf(id);
    return i === -1 ? METRIC_ORDER.length : i;
  };
  return out
    .map((r, i) => ({ r, i }))
    .sort((a, b) => rank(a.r.id) - rank(b.r.id) || a.i - b.i)
    .map((x) => x.r);
}

const DISCLOSURES: Readout[] = [
  {
    id: "disclosure-context",
    label: "Context",
    value: "No live context",
    tone: MUTED,
    title: "No live context signal is available for this Full footer slot.",
  },
  { id: "disclosure-kill", label: "Kill", value: "No active kill state", tone: GREEN, title: "No active kill-switch state is projected." },
  { id: "disclosure-sync", label: "Sync", value: "No sync change", tone: MUTED, title: "No additional sync change is projected for this footer slot." },
];

// Picks readouts for a form's slots, skipping repeats by id or label, by
// id and source, or by value and source, and the model cell that repeats
// the active model's own source.
export function fillSlots(candidates: readonly (Readout | null | undefined)[], max: number, min = 0, modelSource = ""): Readout[] {
  const taken = new Set<string>();
  const key = (s: string | undefined) => (s ?? "").trim().toLowerCase();
  const excluded = modelSource === "API" ? "ApiActiveModel" : modelSource === "FRONTIER" || modelSource === "LEDGER" ? "FrontierActiveModel" : "";
  const out: Readout[] = [];
  for (const c of candidates) {
    if (!c || out.length >= max || c.id === excluded) continue;
    const keys = [key(c.id || c.label), `${key(c.id)}|${key(c.sourceLabel)}`, `v:${key(c.value)}|${key(c.sourceLabel)}`];
    if (keys.some((k) => taken.has(k))) continue;
    keys.forEach((k) => taken.add(k));
    out.push(c);
  }
  for (const d of DISCLOSURES) {
    if (out.length >= min) break;
    out.push(d);
  }
  return out;
}

type VectorRow = CockpitPacket["vectorRows"][number];

function vectorStatus(r: Readout, s: Json | null, budget: CockpitPacket["budgetPressure"], context: CockpitPacket["contextSummary"], level: number): VectorRow {
  const kill = s?.killSwitchActive === true;
  const alertLevel = objectOrNull(s?.currentBudgetAlert)?.level;
  const killTitle = "Projected payload reports the kill switch as active.";
  const st = (status: string, tone: string, title: string): VectorRow => ({ ...r, status, statusTone: tone, statusTitle: title });
  if (kill && (r.id === "defcon" || r.id === "budgetPressure")) return st("BLOCKED", RED, killTitle);
  if (kill && r.id === "KillSwitch") return st("KILL", RED, killTitle);
  if (r.id === "BudgetStatus" || r.id === "budgetPressure") {
    const v = r.value.toLowerCase();
    const ratio = budget.ratio;
    if (v.includes("limit")) return st("LIMIT", RED, "Budget limit state is selected.");
    if (v.includes("warn")) return st("WARNING", AMBER, "Budget warning state is selected.");
    if (alertLevel === "limit" || (ratio !== null && ratio >= 1)) return st("LIMIT", RED, "Budget limit has been reached.");
    if (alertLevel === "warning" || (ratio !== null && ratio >= 0.85)) return st("WARNING", AMBER, "Budget pressure is in warning range.");
    if (ratio !== null && ratio >= 0.65) return st("WATCH", AMBER, "Budget pressure is elevated.");
  }
  if (r.id === "defcon" && level <= 2) return st("WARNING", AMBER, "DEFCON posture is elevated.");
  if (r.id === "defcon" && level === 3) return st("WATCH", AMBER, "DEFCON posture is watch level.");
  if (r.id === "contextSummary" && context.ratio !== null) {
    if (context.ratio >= 0.85) return st("WARNING", AMBER, r.title);
    if (context.ratio >= 0.65) return st("WATCH", AMBER, r.title);
  }
  if (r.available === false || unavailableText(r.value)) return st("NO DATA", MUTED, r.title || "No projected data is available for this row.");
  return st("OK", "#E2E8F0", r.title || "No projected warning state is available for this row.");
}

function modeKind(label: string, live: boolean): "sandbox" | "showcase" | "live" {
  const l = label.toLowerCase();
  if (l.includes("sandbox")) return "sandbox";
  if (!live || l.includes("showcase") || l.includes("demo")) return "showcase";
  return "live";
}

const HERO_COLOURS = {
  sandbox: { undertone: "#FCD34D", wash: "rgba(245,158,11,0.18)", ring: "rgba(251,191,36,0.24)", glint: "rgba(251,191,36,0.36)" },
  showcase: { undertone: "#D8B4FE", wash: "rgba(168,85,247,0.18)", ring: "rgba(216,180,254,0.24)", glint: "rgba(216,180,254,0.34)" },
  live: { undertone: "#6EE7B7", wash: "rgba(16,185,129,0.16)", ring: "rgba(110,231,183,0.22)", glint: "rgba(110,231,183,0.34)" },
};

const IDLE_SMOKE = new Set(["idle", "preactivation", "resolved", "hidden", "off"]);

function scriptedItems(s: Json, modeLabel: string, budgetLevel: unknown): PulseRailItem[] {
  const smoke = typeof s.prismPulseSmokeState === "string" ? s.prismPulseSmokeState.trim().toLowerCase() : "";
  const activity = objectOrNull(s.demoActivity);
  const limits = objectOrNull(s.frontierLimits);
  if (IDLE_SMOKE.has(smoke) || (!activity && !limits)) return [];
  const item = (id: string, label: string, value: string, tone: string, title: string): PulseRailItem => ({
    id,
    label,
    value,
    tone,
    title: `${modeLabel} scripted/demo rail item. ${title}`,
    sourceLabel: `${modeLabel} SCRIPTED`,
  });
  const out: PulseRailItem[] = [];
  const alert = objectOrNull(s.currentBudgetAlert);
  if (budgetLevel === "limit")
    out.push(
      item(
        "limit-playbook",
        "LIMIT PLAYBOOK",
        "Rehearsal",
        RED,
        (typeof alert?.message === "string" && alert.message) || "Scripted playbook threshold only; no Live quota hit is claimed.",
      ),
    );
  const names: Record<string, string> = { claude: "Claude", chatgpt: "ChatGPT", gemini: "Gemini" };
  for (const [provider, raw] of Object.entries(limits ?? {})) {
    const l = objectOrNull(raw);
    const tokens = numericOr(l?.estimated_tokens, 0);
    if (l?.limit_active && tokens > 0) {
      const label = names[provider] ?? provider;
      out.push(
        item(
          "flight-rules",
          "FLIGHT RULES",
          `${label} timer`,
          AMBER,
          `${label} scripted Zodovira timer rehearsal with ${compactCount(tokens)} estimated demo tokens; no Live browser quota claim.`,
        ),
      );
      break;
    }
  }
  const events = Array.isArray(activity?.recentEvents) ? (activity!.recentEvents as unknown[]).map(objectOrNull).filter((e): e is Json => e !== null) : [];
  const ref =
    events.find(
      (e) =>
        (!activity?.latestCallModel || e.modelId === activity.latestCallModel) &&
        (!activity?.latestCallProvider || e.providerId === activity.latestCallProvider),
    ) ??
    events[events.length - 1] ??
    null;
  const text = (v: unknown) => (typeof v === "string" && v.trim() !== "" && v !== "—" ? v.trim() : "");
  const current = objectOrNull(activity?.currentModel);
  const api = objectOrNull(activity?.apiActiveModel);
  const rawModel = text(ref?.modelId) || text(activity?.latestCallModel) || text(current?.model) || text(api?.model);
  const modelLabel = text(ref?.modelLabel) || text(ref?.modelName) || text(current?.label) || text(api?.label) || rawModel;
  const withModel = (i: PulseRailItem, display: string, raw: string): PulseRailItem => ({
    ...i,
    model: { display: shortModelName(display), raw: raw || display },
  });
  if (modelLabel)
    out.push(
      withModel(
        item("fallback", "FALLBACK REHEARSAL", modelLabel, "#A5B4FC", "Scripted fallback rehearsal route only; no real Live fallback is claimed."),
        modelLabel,
        rawModel,
      ),
    );
  const cost = numericOrNull(activity?.latestCallCost) ?? numericOr(ref?.cost, 0);
  if (cost > 0) {
    const project = text(ref?.projectName);
    out.push(
      item(
        "call",
        "CALL",
        `${text(activity?.latestCallProvider) || text(ref?.providerId) || "provider"} ${formatUsdPrecise(cost)}`,
        "#67E8F9",
        project ? `Scripted demo call sample for ${project}; quarantined from Live telemetry.` : "Scripted demo call sample; quarantined from Live telemetry.",
      ),
    );
  }
  const other = events.find((e) => ref && e.modelId !== ref.modelId && text(e.modelLabel ?? e.modelName ?? e.modelId));
  if (other) {
    const label = text(other.modelLabel) || text(other.modelName) || text(other.modelId);
    out.push(
      withModel(
        item("outcome", "OUTCOME", label, DEMO_ACCENT, "Another scripted demo outcome preserved as quarantined playbook evidence."),
        label,
        text(other.modelId),
      ),
    );
  }
  return out;
}

const POSTURE_WORDS = /\b(kill|limit|warning|warnings|armed|reached|enforced)\b/i;
const CONTEXT_WORDS = /\b(watch|warning|handoff|high|hot|near|limit|stale)\b/i;
const QUIET_SYNC = /^(sync\s+)?(0s|ready|live|read only)$/i;

function pulseRailOf(input: PacketInputs, p: Pick<CockpitPacket, "posturePill" | "contextSummary" | "budgetPressure" | "sync">): PulseRail {
  const s = input.snapshot;
  const live = input.liveTelemetryEnabled;
  const label = (input.modeMeta.label ?? "").toLowerCase();
  const modeLabel = label.includes("sandbox") ? "SANDBOX" : !live || label.includes("showcase") ? "SHOWCASE" : "LIVE";
  const demo = modeLabel !== "LIVE";
  const alertLevel = objectOrNull(s?.currentBudgetAlert)?.level;
  const candidates: PulseRailItem[] = [];
  const scripted = demo && s ? scriptedItems(s, modeLabel, alertLevel) : [];
  candidates.push(...scripted);
  if (s && (!demo || scripted.length === 0)) {
    const own = (item: Omit<PulseRailItem, "sourceLabel">, source?: string): PulseRailItem => ({
      ...item,
      sourceLabel: demo ? `${modeLabel} ONLY` : source || modeLabel,
    });
    const pill = p.posturePill;
    if (pill && !/alerts? blocked/i.test(pill.label) && (alertLevel === "warning" || alertLevel === "limit" || POSTURE_WORDS.test(pill.label))) {
      candidates.push(own({ id: "posture", label: "POSTURE", value: pill.label, tone: pill.tone, title: pill.title }));
    }
    if (s.killSwitchActive === true)
      candidates.push(own({ id: "kill", label: "KILL", value: "ARMED", tone: RED, title: "Projected payload reports the kill switch as active." }));
    if (input.banner)
      candidates.push(
        own({
          id: "alert",
          label: "ALERT",
          value: input.banner.badge,
          tone: input.banner.tone || AMBER,
          title: input.banner.delivery.detail || input.banner.title,
        }),
      );
    const ctx = p.contextSummary;
    if (ctx.available && ((ctx.ratio !== null && ctx.ratio >= 0.65) || (ctx.ratio === null && CONTEXT_WORDS.test(ctx.value)))) {
      candidates.push(own({ id: "context", label: "CONTEXT", value: ctx.value, tone: ctx.tone, title: ctx.title }, ctx.sourceLabel));
    }
    const b = p.budgetPressure;
    if (!pill && (alertLevel === "warning" || alertLevel === "limit" || (b.ratio !== null && b.ratio >= 0.85))) {
      const message = objectOrNull(s.currentBudgetAlert)?.message;
      candidates.push(
        own({
          id: "budget",
          label: "BUDGET",
          value: b.label || b.value || (typeof message === "string" ? message : "") || "Budget limit",
          tone: b.tone,
          title: b.title,
        }),
      );
    }
    if (!QUIET_SYNC.test(p.sync.label.trim()) && p.sync.label !== "SSE LIVE")
      candidates.push(own({ id: "sync", label: "SYNC", value: p.sync.label, tone: p.sync.tone, title: "Sync readout." }));
  }
  const items = candidates.filter((i) => i.label !== "" && !unavailableText(i.value)).slice(0, 5);
  const visible = input.prismPulseRail && items.length > 0;
  const railOnlyArmed = input.prismPulseRailOnly;
  const railOnly = railOnlyArmed && visible;
  const smoke = typeof s?.prismPulseSmokeState === "string" && s.prismPulseSmokeState !== "" ? s.prismPulseSmokeState : "demo";
  return {
    visible,
    demo,
    modeLabel,
    items: visible ? items : [],
    railOnlyArmed,
    railOnly,
    playbackCycles: railOnly && demo && visible ? 2 : 1,
    label: demo ? `${modeLabel} pulse rail` : "Live pulse rail",
    title: demo
      ? `${modeLabel} pulse rail uses quarantined projected demo/sandbox evidence only.`
      : "Prism pulse rail uses only projected cockpit events already present in this packet.",
    playbackKey: !visible
      ? ""
      : demo
        ? [modeLabel, "scripted", smoke, items.map((i) => i.id).join("+")].join(":")
        : [modeLabel, "live", items.map((i) => `${i.id}:${i.value}:${i.sourceLabel}`).join("|")].join(":"),
  };
}

export function buildCockpitPacket(input: PacketInputs): CockpitPacket {
  const s = input.snapshot;
  const live = input.liveTelemetryEnabled;
  const mode = input.modeMeta;
  const cells = input.signalCells;
  const form = ["default", "aperture", "vector", "horizon", "prism"].includes(input.visualForm) ? input.visualForm : "default";
  const has = s !== null;
  const money = (v: unknown) => (has ? formatUsd(v) : "--");
  const count = (v: unknown) => (has ? compactCount(v) : "--");
  const spendValue = input.globalSpend !== undefined && input.globalSpend !== null ? input.globalSpend : s?.totalSpend;

  const spend = fromCell(cells, "Spend", {
    id: "spend",
    label: "SPEND",
    value: money(spendValue),
    tone: "#E2E8F0",
    title: costNote(s?.totalSpendPartial === true),
  });
  const dailySpend = fromCell(cells, "DailySpend", {
    id: "dailySpend",
    label: "SPEND TODAY",
    value: money(s?.dailySpend),
    tone: "#E2E8F0",
    title: costNote(s?.dailySpendPartial === true),
  });
  const tokens = fromCell(cells, "TokensTotal", { id: "tokens", label: "TOKENS", value: count(s?.totalTokens), tone: "#A7F3D0", title: "Total tokens." });
  const requests = fromCell(cells, "Requests", {
    id: "requests",
    label: "REQUESTS",
    value: count(s?.totalRequests),
    tone: "#E2E8F0",
    title: "Total requests.",
  });
  const rpmValue = count(s?.liveRPM);
  const tpmValue = count(s?.liveTPM);
  const rpm = fromCell(cells, "RPM", {
    id: "rpm",
    label: "RPM",
    value: rpmValue,
    tone: "#E2E8F0",
    title: rpmValue === "--" ? "Requests per minute unavailable." : `${rpmValue} requests per minute.`,
  });
  const tpm = fromCell(cells, "TPM", {
    id: "tpm",
    label: "TPM",
    value: tpmValue,
    tone: "#C4B5FD",
    title: tpmValue === "--" ? "Tokens per minute unavailable." : `${tpmValue} tokens per minute.`,
  });
  const level = defconLevelOf(s?.defconLevel);
  const defcon = fromCell(cells, "Defcon", {
    id: "defcon",
    label: "DEFCON",
    value: `D${level}`,
    tone: "#FEF3C7",
    title: `DEFCON ${level}.`,
    defconLevel: level,
  });
  defcon.id = "defcon";

  const model = modelReadoutOf(s, live, mode);
  const budgetPressure = budgetPressureOf(s, live, mode);
  const contextSummary = contextOf(s);
  const runway = runwayOf(s, cells, live, mode);
  const velocity: Readout = {
    id: "velocity",
    label: "RPM / TPM",
    value: `${rpm.value} RPM / ${tpm.value} TPM`,
    tone: tpm.tone,
    title: `${rpm.value} requests per minute. ${tpm.value} tokens per minute. Velocity uses API telemetry only.`,
  };
  const trendPoints = trendPointsOf(s, budgetPressure);
  const phase = horizonPhase(input.now.getHours());
  const horizonTitle = `${phase.title} Budget trajectory uses current spend and configured limit only.`;
  const horizon = {
    ...phase,
    asset: `/assets/full-horizon/raster/${phase.phase}.png`,
    fallbackAsset: `/assets/full-horizon/${phase.phase}.svg`,
    runwayDays: runway.days !== null && runway.days > 0 ? runway.days : null,
    trajectoryRatio: budgetPressure.ratio ?? 0,
    title: horizonTitle,
    laidBackEnabled: input.horizonLaidBack,
  };
  const range = Math.max(...trendPoints) - Math.min(...trendPoints);
  const budgetTone = budgetPressure.tone || "#FB923C";
  const trajectory: CockpitPacket["trajectory"] =
    !has || numericOrNull(s?.budgetSpend) === null
      ? { id: "trajectory", label: "Trajectory", value: "--", tone: MUTED, title: "Trajectory unknown: this month's spend is unknown.", points: trendPoints }
      : range < 0.015
        ? {
            id: "trajectory",
            label: "Trajectory",
            value: "Stable",
            tone: "#94A3B8",
            title: "Stable. Below visual threshold for a meaningful trajectory line.",
            points: trendPoints,
          }
        : range < 0.045
          ? {
              id: "trajectory",
              label: "Trajectory",
              value: "Low movement",
              tone: budgetTone,
              title: "Low movement. Projection is based on current spend and daily spend.",
              points: trendPoints,
            }
          : {
              id: "trajectory",
              label: "Trajectory",
              value: `${budgetPressure.spendFloor ? "≥" : ""}${percent(horizon.trajectoryRatio)}`,
              tone: budgetTone,
              title: horizonTitle,
              points: trendPoints,
            };

  const posturePill = posturePillOf(s, input.banner);
  const selectedMetrics = selectedMetricsOf(cells, budgetPressure);
  const split = FORM_SPLITS[form];
  const selectedPrimary = selectedMetrics.slice(0, split.primary);
  const selectedSecondary = selectedMetrics.slice(split.primary, split.primary + split.secondary);
  const rest = selectedMetrics.slice(split.primary + split.secondary);
  const selectedOverflow =
    rest.length > 0
      ? {
          count: rest.length,
          label: `+${rest.length} selected`,
          title: `Additional selected Full cells not visible in this curated theme slot group: ${rest.map((r) => r.label).join(", ")}.`,
        }
      : null;

  const fixedRows = [spend, requests, rpm, tpm, defcon, runway, budgetPressure, contextSummary];
  const ownModelCell = model.sourceLabel === "API" ? "ApiActiveModel" : "FrontierActiveModel";
  const rowSource = form === "vector" && selectedMetrics.length > 0 ? selectedMetrics.filter((r) => r.id !== ownModelCell).slice(0, 8) : fixedRows;
  const vectorRows = rowSource.map((r, i) =>
    vectorStatus(
      { ...r, label: r.label || `SIGNAL ${i + 1}`, value: r.value || "--", sourceLabel: r.sourceLabel || r.title || "surface projection" },
      s,
      budgetPressure,
      contextSummary,
      level,
    ),
  );

  const mode4 = {
    label: mode.label || "Live",
    accent: mode.accent || "#A5B4FC",
    background: mode.background ?? "transparent",
    border: mode.border ?? "rgba(129,140,248,0.30)",
    dot: mode.dot ?? "#818CF8",
    note: mode.note ?? "",
  };
  const prismPulseRail = pulseRailOf(input, { posturePill, contextSummary, budgetPressure, sync: input.sync });
  const kind = modeKind(mode4.label, live);
  const ratio = budgetPressure.ratio;
  const ctxRatio = contextSummary.ratio;
  let preCueTitle = "";
  if (!prismPulseRail.visible) {
    if (ratio !== null && ratio >= 0.72 && ratio < 0.85)
      preCueTitle = "Budget pressure is approaching Prism pulse rail activation; no limit event is claimed yet.";
    else if (ctxRatio !== null && ctxRatio >= 0.52 && ctxRatio < 0.65)
      preCueTitle = "Context pressure is approaching Prism pulse rail activation; no context event is claimed yet.";
  }
  const unavailableSlot = (r: Readout): Readout =>
    unavailableText(r.value)
      ? {
          ...r,
          value: "UNAVAILABLE",
          tone: r.tone && r.tone !== MUTED ? r.tone : MUTED,
          title: r.title || `${r.label} is unavailable from the current projected data.`,
        }
      : r;
  const themeSlots: Record<string, Readout[]> =
    form === "horizon"
      ? {
          hero: [model, defcon, { id: "phase", label: "PHASE", value: horizon.label, tone: horizon.tone, title: horizon.title }].map(unavailableSlot),
          leftRail: [spend, requests, velocity].map(unavailableSlot),
          rightRail: [runway, budgetPressure, trajectory].map(unavailableSlot),
        }
      : form === "vector" && selectedMetrics.length === 0
        ? { table: fixedRows.map(unavailableSlot) }
        : {};

  return {
    themeId: form,
    themeLabel: form === "aperture" ? "AURA" : form.toUpperCase(),
    geometry: fullWindowSize(form, { agentTracker: input.showAgentTracker === true, railOnly: input.prismPulseRailOnly }),
    mode: mode4,
    sync: input.sync,
    model,
    spend,
    dailySpend,
    tokens,
    requests,
    rpm,
    tpm,
    defcon,
    budgetPressure,
    contextSummary,
    runway,
    velocity,
    trendPoints,
    forecast: forecastOf(s, input.now),
    horizon,
    trajectory,
    posturePill,
    selectedMetrics,
    selectedPrimary,
    selectedSecondary,
    selectedOverflow,
    vectorRows,
    prismPulseRail,
    prismHero: { kind, ...HERO_COLOURS[kind], preCue: preCueTitle !== "", preCueTitle },
    themeSlots,
    projectViewBadge: input.projectViewBadge,
  };
}
