// The mini bar's four further forms (aperture, vector, horizon, prism): the
// hero figure, the width each form asks for, the vector utility lane and
// context line, the aperture lanes and context dial, the horizon gauges and
// the prism pulse rail. Pure: the views only draw what these return.
import { formatUsd, costNote } from "../../modules/useCockpitProjectScope/index";
import type { CellValue, GlobalSpendDisplay, ScopeChip } from "../../modules/cockpit-surface-capabilities/index";
import { projectSpendCell, type ProjectScopeView } from "../../modules/useCockpitProjectScope/index";
import type { ContextGaugeReading } from "../../modules/ghost-surface-state/index";
import type { AlertLevel } from "./mini-bar";

export const MUTED_TONE = "rgba(255,255,255,0.52)";

export interface MiniHero {
  scopeLabel: string;
  value: string;
  tone: string;
  title: string;
  compact: boolean;
  waiting: boolean;
  // The spend cell id the hero already shows, so metric lanes leave it out.
  spendCellId: "ProjectSpend" | "Spend";
}

export interface HeroInput {
  view: ProjectScopeView;
  badgeActive: boolean;
  chip: ScopeChip;
  global: GlobalSpendDisplay;
  totalSpend: number | null;
  spendTone: string;
}

export function miniHero(input: HeroInput): MiniHero {
  const { view } = input;
  if (view.hasProject) {
    const cell = projectSpendCell(view);
    const available = cell.state === "available";
    return {
      scopeLabel: view.selectedProjectName.trim().toUpperCase() || "PROJECT",
      value: cell.value,
      tone: available ? input.spendTone : cell.state === "unverified" ? "#FDBA74" : MUTED_TONE,
      title: `Project spend: ${cell.value}`,
      compact: !available,
      waiting: false,
      spendCellId: "ProjectSpend",
    };
  }
  if (input.badgeActive && view.isAllProjects) {
    const available = view.allProjectsSpendAvailable && view.allProjectsSpend !== null;
    const value = available ? formatUsd(view.allProjectsSpend) : view.allProjectsSpendStatus === "unverified" ? "LIVE N/A" : "NO DATA";
    return {
      scopeLabel: "ALL PROJECTS",
      value,
      tone: available ? input.spendTone : MUTED_TONE,
      title: `All-project spend: ${value}`,
      compact: !available,
      waiting: false,
      spendCellId: "ProjectSpend",
    };
  }
  if (input.badgeActive) {
    const value = projectSpendCell(view).value;
    return {
      scopeLabel: "PROJECT VIEW",
      value,
      tone: "rgba(255,255,255,0.28)",
      title: `Project spend: ${value}`,
      compact: false,
      waiting: true,
      spendCellId: "ProjectSpend",
    };
  }
  const amount = input.global.value ?? input.totalSpend;
  return {
    scopeLabel: input.chip.value || "VEXA TOTAL",
    value: formatUsd(amount),
    tone: input.spendTone,
    title: input.global.title || costNote(false),
    compact: false,
    waiting: false,
    spendCellId: "Spend",
  };
}

// Horizon and prism draw spend as their hero: the project spend cell when a
// project or all-projects figure exists, else the global one.
export function intrinsicHeroMetric(view: ProjectScopeView): "ProjectSpend" | "Spend" {
  const projectFigure = (view.hasProject && view.projectSpendAvailable) || (view.isAllProjects && view.allProjectsSpendAvailable);
  return projectFigure ? "ProjectSpend" : "Spend";
}

// ---- widths --------------------------------------------------------------

const clamp = (n: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, n));
const positive = (n: number) => Math.max(0, n);

// min when the text is empty, else base + perChar x length within [min, max].
export function textWidth(text: string, min: number, max: number, base: number, perChar: number): number {
  if (text.length === 0) return min;
  return clamp(base + perChar * text.length, min, max);
}

export interface ApertureWidthInput {
  modelShown: boolean;
  activityLane: boolean;
  policyChip: boolean;
  scopeLabel: string;
  heroValue: string;
  financialValue: string;
  contextState: string;
}

export function apertureWidth(input: ApertureWidthInput): number {
  const width =
    560 +
    (input.modelShown ? 112 : 0) +
    (input.activityLane ? 100 : 0) +
    136 +
    (input.policyChip ? 84 : 0) +
    Math.min(positive(5 * (input.scopeLabel.length - 16)), 52) +
    Math.min(positive(5 * (input.heroValue.length - 9)), 28) +
    Math.min(positive(7 * (input.financialValue.length - 6)), 70) +
    (input.contextState.length > 8 ? 18 : 0);
  return Math.round(clamp(width, 300, 800));
}

export function vectorWidth(heroValue: string): number {
  return Math.round(Math.min(420, 380 + positive(6 * (heroValue.length - 10))));
}

export function horizonWidth(input: { readouts: number; modelShown: boolean; policyChip: boolean }): number {
  const width = 324 + 62 * Math.min(3, input.readouts) + 54 + 18 + (input.modelShown ? 112 : 0) + (input.policyChip ? 52 : 0);
  return Math.round(clamp(width, 430, 800));
}

export interface PrismWidthInput {
  heroValue: string;
  compact: boolean;
  scopeLabel: string;
  metrics: readonly { label: string; value: string; badge?: boolean }[];
  modelLabels: readonly string[];
  policyLabel: string | null;
}

// The prism bar's sections, each as wide as its texts ask (within bounds),
// and the whole bar; the form lays its sections out at these widths.
export interface PrismLayout {
  hero: number;
  metrics: number[];
  model: number;
  policy: number;
  total: number;
}

export function prismLayout(input: PrismWidthInput): PrismLayout {
  const hero = Math.max(textWidth(input.heroValue, 72, 158, 18, input.compact ? 7.2 : 8.8), textWidth(input.scopeLabel, 54, 142, 18, 4.6)) + 26;
  const metrics = input.metrics.map((m) => Math.max(textWidth(m.label, 32, 78, 8, 4.2), textWidth(m.value, m.badge ? 58 : 36, 86, 8, 6.2)));
  const metric = metrics.reduce((sum, w) => sum + w, 0) + 12 * Math.max(0, metrics.length - 1);
  const model = input.modelLabels.length === 0 ? 0 : clamp(Math.max(...input.modelLabels.map((l) => textWidth(l, 64, 112, 10, 5.6))), 64, 112);
  const policy = input.policyLabel ? textWidth(input.policyLabel, 38, 92, 12, 5.6) : 0;
  const total = hero + (metrics.length > 0 ? metric + 18 : 0) + (input.policyLabel ? policy + 10 : 0) + (model > 0 ? model + 10 : 0) + 28 + 14;
  return { hero, metrics, model, policy, total: Math.round(clamp(total, 190, 520)) };
}

export function prismWidth(input: PrismWidthInput): number {
  return prismLayout(input).total;
}

// ---- vector --------------------------------------------------------------

export interface UtilityLane {
  status: { label: string; tone: string } | null;
  label: string;
  value: string | null;
}

export interface UtilityInput {
  killSwitchActive: boolean;
  alertLevel: AlertLevel;
  badgeActive: boolean;
  view: ProjectScopeView;
  totalRequests: number | null;
  live: boolean;
  modeLabel: string;
}

export function utilityLane(input: UtilityInput): UtilityLane {
  const status = input.killSwitchActive
    ? { label: "KILL ACTIVE", tone: "#FCA5A5" }
    : input.alertLevel === "limit"
      ? { label: "BUDGET LIMIT", tone: "#FCA5A5" }
      : input.alertLevel === "warning"
        ? { label: "BUDGET WARNING", tone: "#FCD34D" }
        : null;
  if (input.badgeActive && !input.view.hasProject && !input.view.isAllProjects) return { status, label: "Select project", value: null };
  if (input.totalRequests !== null && input.totalRequests > 0) return { status, label: "CALLS", value: String(Math.round(input.totalRequests)) };
  return { status, label: input.live ? "Awaiting data" : input.modeLabel, value: null };
}

// A call's cost: two decimals from a cent, four from a tenth of a cent, else six.
export function callCostText(cost: number): string {
  if (!(cost > 0)) return "$0.00";
  if (cost >= 0.01) return `$${cost.toFixed(2)}`;
  if (cost >= 0.001) return `$${cost.toFixed(4)}`;
  return `$${cost.toFixed(6)}`;
}

export interface ContextLineInput {
  latestCallCost: number | null;
  models: readonly CellValue[];
  demo: boolean;
  view: ProjectScopeView;
  latestProjectName: string | null;
  projectCount: number;
}

export function contextLine(input: ContextLineInput): { text: string; tone: string } | null {
  const cost = input.latestCallCost !== null && input.latestCallCost > 0 ? `LAST ${callCostText(input.latestCallCost)}` : null;
  const model = input.models.find((m) => m.value !== "--" && !m.value.startsWith("Detecting"));
  const latest = input.latestProjectName?.trim() || null;
  let route: string | null = null;
  if (input.demo && input.view.hasProject && latest !== null && input.view.selectedProjectName === latest) route = "routed here";
  else if (input.view.isAllProjects && input.projectCount > 0) {
    route = latest ? `${input.projectCount} proj · ${latest}` : `${input.projectCount} ${input.projectCount === 1 ? "project" : "projects"}`;
  } else if (input.demo && latest) route = latest;
  const parts = [cost, model?.value ?? null, route].filter((p): p is string => p !== null && p !== "");
  if (parts.length === 0) return null;
  const tone = cost ? MUTED_TONE : model ? model.tone : route === "routed here" ? "rgba(110,231,183,0.52)" : "rgba(255,255,255,0.36)";
  return { text: parts.join(" · "), tone };
}

// Vector hero font size by value length, waiting and compact state and
// whether a context line sits below it.
export function vectorHeroFont(value: string, waiting: boolean, compact: boolean, withContext: boolean): number {
  if (waiting) return 20;
  if (compact) return 22;
  const n = value.length;
  if (withContext) return n >= 10 ? 22 : n >= 8 ? 23 : 24;
  return n >= 15 ? 26 : n >= 13 ? 28 : n >= 11 ? 31 : 34;
}

export function horizonHeroFont(value: string, waiting: boolean, compact: boolean): number {
  return waiting ? 16 : compact ? 17 : value.length >= 10 ? 18 : 21;
}

export function prismHeroFont(value: string, waiting: boolean, compact: boolean): number {
  return waiting ? 18 : compact ? 19 : value.length >= 10 ? 20 : 24;
}

// ---- aperture --------------------------------------------------------------

const HERO_ORDER = ["Spend", "ProjectSpend", "BudgetStatus", "Defcon", "Requests", "RPM", "TPM", "Runway", "FrontierStatus", "SyncStatus", "Notifications"];

export interface ApertureLane {
  cell: CellValue;
  label: string;
  subLabel: string;
}

function orderedHeroMetrics(metrics: readonly CellValue[]): CellValue[] {
  const rank = (id: string) => {
    const i = HERO_ORDER.indexOf(id);
    return i === -1 ? HERO_ORDER.length : i;
  };
  return [...metrics].sort((a, b) => rank(a.id) - rank(b.id));
}

// The financial lane and the activity lane of the aperture form.
export function apertureLanes(metrics: readonly CellValue[]): { hero: ApertureLane | null; second: ApertureLane | null } {
  const ordered = orderedHeroMetrics(metrics);
  const heroMetrics = ordered.slice(0, 3);
  const financial = ["ProjectSpend", "Spend", "BudgetStatus"].map((id) => heroMetrics.find((c) => c.id === id)).find((c) => c !== undefined);
  const heroCell = financial ?? heroMetrics[0];
  const hero: ApertureLane | null = heroCell
    ? heroCell.id === "ProjectSpend"
      ? { cell: heroCell, label: "PROJECT", subLabel: "SPEND / PROJECT" }
      : heroCell.id === "BudgetStatus"
        ? { cell: heroCell, label: "BUDGET", subLabel: "BUDGET / STATUS" }
        : { cell: heroCell, label: "SPEND", subLabel: "SPEND / CYCLE" }
    : null;
  const pool = [...heroMetrics, ...ordered.slice(3)].filter((c) => c !== heroCell);
  const find = (id: string) => pool.find((c) => c.id === id);
  const activity: [string, string, string][] = [
    ["Requests", "REQUESTS", "REQUESTS / TOTAL"],
    ["RPM", "RPM", "REQUESTS / MIN"],
    ["TPM", "TOKENS", "TOKENS / MIN"],
    ["SyncStatus", "SYNC", "FRESHNESS"],
  ];
  for (const [id, label, subLabel] of activity) {
    const cell = find(id);
    if (cell) return { hero, second: { cell, label, subLabel } };
  }
  const defcon = pool.find((c) => typeof c.defconLevel === "number");
  const second = defcon
    ? { cell: defcon, label: "DEFCON", subLabel: `DEFCON / ${defcon.label === "DEFCON" ? defconName(defcon.defconLevel) : defcon.label}` }
    : null;
  return { hero, second };
}

const DEFCON_NAMES = ["CRITICAL", "ELEVATED", "GUARDED", "COOL", "BASELINE"];
function defconName(level: number | undefined): string {
  return DEFCON_NAMES[Math.min(5, Math.max(1, level ?? 5)) - 1];
}

export interface ContextDial {
  label: string;
  state: string;
  short: string;
  detail: string;
  tone: string;
  dimmed: boolean;
  pulse: boolean;
  title: string;
  ratio: number | null;
}

const SHORT_STATE: Record<string, string> = { HANDOFF_NOW: "NOW", HANDOFF_SOON: "SOON", WATCH: "WATCH", OK: "OK" };
const NO_EXACT_CLAIM = "Does not claim exact live remaining context.";

export function apertureDial(demo: boolean, reading: ContextGaugeReading | null): ContextDial {
  if (demo) {
    return {
      label: "MODE",
      state: "DEMO",
      short: "SIM",
      detail: "context gated",
      tone: "rgba(196,181,253,0.88)",
      dimmed: true,
      pulse: false,
      title: "Context signal is only shown in Live mode.",
      ratio: null,
    };
  }
  if (!reading) {
    return {
      label: "CONTEXT",
      state: "UNKNOWN",
      short: "UNK",
      detail: "unavailable",
      tone: "rgba(255,255,255,0.44)",
      dimmed: true,
      pulse: false,
      title: "No backend-owned context gauge or Zodovira context-pressure signal is available.",
      ratio: null,
    };
  }
  const withPressure = reading.hasPressureSignal;
  const tracking = reading.trackingState !== "UNAVAILABLE" ? `${reading.trackingState}${reading.trackingPosture ? ` / ${reading.trackingPosture}` : ""}` : null;
  const detail = tracking ?? (withPressure ? String(reading.band || "").toUpperCase() || "PRESSURE" : "unavailable");
  const tone =
    reading.state === "HANDOFF_NOW"
      ? "#FCA5A5"
      : reading.state === "HANDOFF_SOON" || reading.state === "WATCH"
        ? "#FCD34D"
        : withPressure
          ? "#2DD4BF"
          : "rgba(255,255,255,0.46)";
  const reason = reading.reason || "Context signal derived from existing backend context gauge / Zodovira pressure.";
  return {
    label: withPressure ? "CONTEXT" : "TRACKING",
    state: reading.state.replace(/_/g, " "),
    short: SHORT_STATE[reading.state] ?? "UNK",
    detail,
    tone,
    dimmed: !withPressure,
    pulse: reading.pulse === "pulse",
    title: reading.claims_exact_live_remaining_context ? reason : `${reason} ${NO_EXACT_CLAIM}`,
    ratio: reading.ratio,
  };
}

// The dial's sweep (260 degrees from 218) and needle angle for a ratio.
export function dialGeometry(ratio: number | null): { startDeg: number; sweepDeg: number; needleDeg: number } {
  const r = ratio === null ? 0.18 : clamp(ratio, 0, 1);
  return { startDeg: 218, sweepDeg: 260 * r, needleDeg: -112 + 224 * (ratio === null ? 0 : r) };
}

// ---- horizon ---------------------------------------------------------------

export interface HorizonGauge {
  ratio: number | null;
  tone: string;
  value: string;
  title: string;
}

const GAUGE_GREY = "rgba(255,255,255,0.34)";
const TICK_NOTE = "Tick marks are fixed 0/25/50/75/100 intervals.";

export interface BudgetGaugeInput {
  live: boolean;
  enforcement: boolean;
  limit: number | null;
  monthSpend: number | null;
  monthSpendPartial: boolean;
  alertLevel: AlertLevel;
  spendTone: string | null;
}

export function horizonBudgetGauge(input: BudgetGaugeInput): HorizonGauge {
  const ratio = input.enforcement && input.limit !== null && input.limit > 0 && input.monthSpend !== null ? Math.max(0, input.monthSpend / input.limit) : null;
  if (ratio === null) {
    return {
      ratio: null,
      tone: GAUGE_GREY,
      value: "--",
      title: input.live
        ? "Budget/operating pressure unavailable: Live mode has no grounded enforced-budget ratio, so Horizon leaves this gauge empty."
        : "Budget/operating pressure unavailable in this simulated state, so Horizon leaves this gauge empty.",
    };
  }
  const atLeast = input.monthSpendPartial && ratio < 1;
  const percent = Math.round(ratio * 100);
  const tone = input.alertLevel === "limit" ? "#FCA5A5" : input.alertLevel === "warning" ? "#FCD34D" : (input.spendTone ?? "#6EE7B7");
  return {
    ratio,
    tone,
    value: `${atLeast ? "≥" : ""}${percent}%`,
    title: `Budget/operating pressure: ${atLeast ? "at least " : ""}${percent}% of this month's configured budget used${input.monthSpendPartial ? " (some of this month's costs are unknown)" : ""}. ${TICK_NOTE}`,
  };
}

function remembered(reading: ContextGaugeReading): boolean {
  return (
    reading.evidence_source.toLowerCase().includes("remembered") || reading.evidence_confidence.toLowerCase().startsWith("remembered") || reading.visual_subdued
  );
}

export function horizonContextGauge(demo: boolean, modeAccent: string, reading: ContextGaugeReading | null): HorizonGauge {
  if (demo) {
    return {
      ratio: null,
      tone: modeAccent,
      value: "SIM",
      title: "Context pressure is gated to Live mode. Horizon does not fabricate context usage in simulated modes.",
    };
  }
  if (!reading) {
    return {
      ratio: null,
      tone: GAUGE_GREY,
      value: "UNAV",
      title: "Context pressure unavailable: no backend-owned context gauge or Zodovira context-pressure evidence is available.",
    };
  }
  const unknown = !reading.hasPressureSignal || reading.state === "UNKNOWN" || reading.ratio === null;
  const isRemembered = !unknown && remembered(reading);
  const degraded = !unknown && reading.trackingDegraded;
  const tracking = reading.trackingState as string;
  const value = unknown
    ? tracking === "UNAVAILABLE"
      ? "UNAV"
      : "UNK"
    : isRemembered
      ? "MEM"
      : tracking === "PINNED_STALE" || tracking === "STALE"
        ? "STALE"
        : (SHORT_STATE[reading.state] ?? "UNK");
  const tone = unknown
    ? GAUGE_GREY
    : isRemembered || degraded
      ? "rgba(45,212,191,0.52)"
      : reading.state === "HANDOFF_NOW"
        ? "#FCA5A5"
        : reading.state === "HANDOFF_SOON" || reading.state === "WATCH"
          ? "#FCD34D"
          : "#2DD4BF";
  const title = [
    reading.reason || "Context pressure is derived with the shared context-gauge visual-state math.",
    `State: ${reading.label || reading.state}.`,
    `Evidence: ${reading.evidence_source || "unavailable"} / ${reading.evidence_confidence || "unknown"}.`,
    isRemembered ? "Remembered context evidence is shown subdued and should not be read as fresh confidence." : "",
    degraded ? "Stale or degraded tracking is shown subdued and does not imply exact remaining context." : "",
    `${TICK_NOTE} This gauge does not claim exact live remaining context.`,
  ]
    .filter((t) => t !== "")
    .join(" ");
  return { ratio: unknown ? null : clamp(reading.ratio ?? 0, 0, 1), tone, value, title };
}

// A three-quarter arc (270 degrees) path for an SVG gauge of radius r around
// (c, c); null when the arc would be shorter than 0.1 px.
export function arcPath(c: number, r: number, ratio: number, mirrored = false): string | null {
  const sweep = 270 * clamp(ratio, 0, 1);
  if ((sweep / 360) * 2 * Math.PI * r <= 0.1) return null;
  const start = mirrored ? 45 : 135;
  const dir = mirrored ? -1 : 1;
  const point = (deg: number) => {
    const rad = (deg * Math.PI) / 180;
    return `${(c + r * Math.cos(rad)).toFixed(2)} ${(c + r * Math.sin(rad)).toFixed(2)}`;
  };
  const end = start + dir * sweep;
  return `M ${point(start)} A ${r} ${r} 0 ${sweep > 180 ? 1 : 0} ${mirrored ? 0 : 1} ${point(end)}`;
}

// ---- prism -----------------------------------------------------------------

export type RailMode = "rail-only" | "rail" | "off";

export function railMode(prefs: { enableMiniPrismPulseRail?: boolean; enableMiniPrismPulseRailOnly?: boolean }, form: string): RailMode {
  if (form !== "prism") return "off";
  if (prefs.enableMiniPrismPulseRailOnly === true) return "rail-only";
  return prefs.enableMiniPrismPulseRail === true ? "rail" : "off";
}

const UNREADABLE = new Set(["", "--", "—", "-", "–", "N/A", "NA", "UNAVAILABLE", "UNKNOWN", "DETECTING", "…"]);

export function readableValue(value: string | null | undefined): boolean {
  const text = (value ?? "").trim();
  if (UNREADABLE.has(text.toUpperCase()) || UNREADABLE.has(text.replace(/(\.\.\.|…)$/, "").toUpperCase())) return false;
  return !/^[-–—.…\s]*$/.test(text);
}

export interface RailStep {
  id: string;
  label: string;
  value: string;
  defconLevel?: number;
  tone: string;
}

export interface PulseRail {
  steps: RailStep[];
  modeLabel: string;
  quarantined: boolean;
  playbackKey: string;
}

export const RAIL_TRAVERSAL_MS = 2700;

export function prismRail(input: {
  policyLabel: string | null;
  policyTone?: string;
  hero: MiniHero;
  metrics: readonly CellValue[];
  modeLabel: string | null;
  live: boolean;
}): PulseRail {
  const candidates: RailStep[] = [];
  if (input.policyLabel) candidates.push({ id: "POLICY", label: "POLICY", value: input.policyLabel, tone: input.policyTone ?? "#FCD34D" });
  if (!input.hero.waiting) candidates.push({ id: "SPEND", label: "SPEND", value: input.hero.value, tone: input.hero.tone });
  for (const m of input.metrics) {
    const defcon = typeof m.defconLevel === "number";
    candidates.push({ id: m.id, label: defcon ? "DEFCON" : m.label, value: m.value, tone: m.tone, ...(defcon ? { defconLevel: m.defconLevel } : {}) });
  }
  const steps: RailStep[] = [];
  for (const step of candidates) {
    if (steps.length >= 4) break;
    if (steps.some((s) => s.id === step.id) || step.label.trim() === "") continue;
    if (step.defconLevel === undefined && !readableValue(step.value)) continue;
    steps.push(step);
  }
  const modeLabel = (input.modeLabel ?? "").trim().toUpperCase() || (input.live ? "LIVE" : "DEMO");
  const playbackKey = steps.length === 0 ? "" : [modeLabel, ...steps.map((s) => `${s.id}=${s.defconLevel ?? s.value}`)].join("|");
  return { steps, modeLabel, quarantined: modeLabel !== "LIVE", playbackKey };
}

// Prism's metric cells: up to four, none repeating the hero's spend.
export function prismMetrics(metrics: readonly CellValue[], hero: MiniHero): CellValue[] {
  return metrics.filter((m) => !(m.id === hero.spendCellId && m.value === hero.value)).slice(0, 4);
}
