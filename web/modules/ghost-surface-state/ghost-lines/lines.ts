// The Ghost's data lines: label, display, colour and tooltip of every line
// kind in the current scope, from the page data and what the page derived
// (scope, context readout, model line). Pure.
import type { OverviewTotals, ProjectScopeView } from "../../useCockpitProjectScope/index";
import { budgetRemaining, costNote, formatUsd, shareUsed } from "../../useCockpitProjectScope/index";
import { modelReadout, type ActiveModel, type ReadoutPrefs } from "../../useCockpitProjectScope/index";
import { pageHost, pagePath, pageTitle } from "../context-pressure/tracking";
import { numberOf, objectOf, textOf, type Json } from "../context-pressure/values";
import type { GhostScope } from "../../vexa-doctor-snapshot/index";
import { cleanPageTitle, type ContextReadout } from "../presentation/context-readout";
import type { ContextPressureVisual } from "../presentation/visual";
import type { ModelLine, SpendDelta } from "../model-readout/model-line";
import { isLineKind, MAX_LINES, type GhostPreset, type LineKind } from "../ghost-presets/presets";
import { GHOST_PALETTE, trackingSentence, visualToneColor, type GhostTrackingReadout } from "./tracking";

export interface GhostLine {
  kind: LineKind;
  label: string;
  display: string;
  color: string;
  title: string;
  accentLabel?: boolean;
  pinnedSource?: { label: string; tone: string; tooltip: string } | null;
  chip?: SpendDelta | null;
  thinking?: boolean;
  webColor?: string | null;
}

export interface ScopeTotals {
  spend: OverviewTotals;
  requests: OverviewTotals;
}

export interface GhostLineContext {
  data: Json;
  appMode: string;
  scope: GhostScope;
  totals: ScopeTotals;
  projectView: ProjectScopeView | null;
  preset: GhostPreset;
  contextReadout: ContextReadout;
  contextVisual: ContextPressureVisual;
  tracking: GhostTrackingReadout;
  modelLine: ModelLine;
  spendDelta: SpendDelta;
  contextExpanded: boolean;
  displayPrefs: ReadoutPrefs;
  nowMs: number;
}

const LABELS: Record<LineKind, string> = {
  spend: "SPEND",
  today: "TODAY",
  budget: "REMAINING",
  defcon: "DEFCON",
  rpm: "RPM",
  sharedModel: "MODEL",
  apiModel: "API MODEL",
  frontierModel: "WEB MODEL",
  requests: "REQUESTS",
  latency: "LATENCY",
  apiCost: "API COST",
  ctxPressure: "CONTEXT",
  ctxState: "STATE",
  ctxReason: "WHY",
  ctxIdentity: "ID",
  ctxSignal: "SIG",
  ctxPage: "PAGE",
  ctxTitle: "TITLE",
  ctxAge: "SNAP",
  ctxScore: "SCORE",
};

// The labels the menu shows for each kind.
export const MENU_LABELS: Record<LineKind, string> = {
  ...LABELS,
  sharedModel: "SHARED LATEST",
  ctxState: "CONTEXT STATE",
  ctxReason: "CONTEXT WHY",
  ctxIdentity: "CONTEXT ID",
  ctxSignal: "CONTEXT SIG",
  ctxPage: "CONTEXT PAGE",
  ctxTitle: "CONTEXT TITLE",
  ctxAge: "CONTEXT SNAP",
  ctxScore: "CONTEXT SCORE",
};

const MODE_WIDE = "Mode-wide metric: it is not tracked per project, so a project or No Project scope shows it as unavailable.";
const DASH = "—";

function money(value: unknown): string {
  return formatUsd(value, DASH);
}

function valueColor(display: string): string {
  return display === DASH ? GHOST_PALETTE.dim : GHOST_PALETTE.value;
}

function line(kind: LineKind, display: string, title: string, extra: Partial<GhostLine> = {}): GhostLine {
  return { kind, label: LABELS[kind], display, color: valueColor(display), title, ...extra };
}

function scopeNote(ctx: GhostLineContext, totals: OverviewTotals): string {
  if (ctx.scope.kind === "unassigned") {
    return totals.unassignedBasis === "live_unattributed"
      ? "No Project is unavailable in Live: Live API rows are not yet attributed to projects, so the unassigned share cannot be separated honestly."
      : "No Project: records attributed to no project in this mode.";
  }
  if (ctx.scope.kind === "overview") {
    if (totals.overviewBasis === "projects_unavailable")
      return "Overview needs every project's spend; some project spend is unavailable, so the total is not shown.";
    if (totals.overviewBasis === "simulated_all") return "Overview: no-project records plus every project in this mode, each counted once.";
  }
  return "";
}

function titleOf(...parts: string[]): string {
  return parts.filter((p) => p !== "").join(" ");
}

function projectsOf(ctx: GhostLineContext): Json[] {
  const projects = objectOf(ctx.data.projects) ?? {};
  const names = ctx.scope.kind === "project" ? [ctx.scope.effectiveProjectName] : Object.keys(projects);
  return names.map((n) => objectOf(projects[n])).filter((p): p is Json => p !== null);
}

// Sum of the projects' provider figures; null when no project reports any.
function providerSum(projects: Json[], key: "requests" | "cost"): number | null {
  let sum = 0;
  let seen = false;
  for (const p of projects) {
    for (const entry of Object.values(objectOf(p.providers) ?? {})) {
      const n = numberOf(objectOf(entry)?.[key]);
      if (n !== null) {
        sum += n;
        seen = true;
      }
    }
  }
  return seen ? sum : null;
}

function usedTone(ratio: number | null): string | null {
  if (ratio === null) return null;
  if (ratio >= 1) return GHOST_PALETTE.critical;
  if (ratio >= 0.8) return GHOST_PALETTE.warning;
  return null;
}

function spendLine(ctx: GhostLineContext): GhostLine {
  const d = ctx.data;
  const totals = ctx.totals.spend;
  const note = scopeNote(ctx, totals);
  const view = ctx.projectView;
  let amount: number | null;
  switch (ctx.scope.kind) {
    case "project":
      amount = view?.projectSpendAvailable ? view.projectSpend : null;
      break;
    case "all":
      amount = view?.allProjectsSpendAvailable ? view.allProjectsSpend : null;
      break;
    case "unassigned":
      amount = totals.unassigned;
      break;
    default:
      amount = totals.overviewBasis === "projects_unavailable" ? null : (totals.overview ?? numberOf(d.totalSpend));
  }
  const display = money(amount);
  const title = display === DASH ? note : titleOf(costNote(d.totalSpendPartial === true), note);
  return line("spend", display, title, ctx.scope.kind === "overview" ? { chip: ctx.spendDelta.hasDelta ? ctx.spendDelta : null } : {});
}

function todayLine(ctx: GhostLineContext): GhostLine {
  if (ctx.scope.kind === "unassigned") return line("today", DASH, "Today's spend is not split out for no-project records.");
  if (ctx.scope.kind !== "overview")
    return line("today", DASH, "Today's spend is recorded mode-wide only, not per project. Overview shows the mode-wide TODAY.");
  const display = money(ctx.data.dailySpend);
  return line("today", display, display === DASH ? "" : costNote(ctx.data.dailySpendPartial === true));
}

function budgetLine(ctx: GhostLineContext): GhostLine {
  const d = ctx.data;
  if (ctx.scope.kind === "unassigned") {
    return line("budget", DASH, "Budgets are set for the whole mode or per project; no-project records have no budget of their own.");
  }
  if (ctx.scope.kind === "project" || ctx.scope.kind === "all") {
    const view = ctx.projectView;
    const project = ctx.scope.kind === "project";
    const limitKnown = project ? view?.projectBudgetLimitAvailable : view?.allProjectsBudgetLimitAvailable;
    const limit = project ? view?.projectBudgetLimit : view?.allProjectsBudgetLimit;
    const remaining = project ? view?.projectBudgetRemaining : view?.allProjectsBudgetRemaining;
    const spent = project ? view?.projectSpend : view?.allProjectsSpend;
    if (!limitKnown || !limit) return line("budget", "OFF", costNote(false));
    if (remaining === null || remaining === undefined) return line("budget", DASH, costNote(false));
    const ratio = spent !== null && spent !== undefined ? spent / limit : null;
    return line("budget", money(remaining), costNote(false), { color: usedTone(ratio) ?? GHOST_PALETTE.value });
  }
  const limit = numberOf(d.budgetLimit) ?? 0;
  if (d.budgetEnforcementEnabled !== true || limit <= 0) return line("budget", "OFF", costNote(false));
  const spend = { amount: numberOf(d.budgetSpend), partial: d.budgetSpendPartial === true };
  const share = shareUsed(spend, limit);
  const partialTitle = spend.partial ? `${costNote(true)} Remaining budget may be lower than shown.` : costNote(false);
  if (share === null) return line("budget", DASH, partialTitle);
  const rest = budgetRemaining(spend, limit);
  const ratio = spend.amount !== null ? spend.amount / limit : null;
  return line("budget", money(rest?.amount ?? null), partialTitle, { color: usedTone(ratio) ?? GHOST_PALETTE.value });
}

function defconLine(ctx: GhostLineContext): GhostLine {
  const level = numberOf(ctx.data.defconLevel) ?? 5;
  const color = level <= 2 ? GHOST_PALETTE.critical : level === 3 ? GHOST_PALETTE.warning : GHOST_PALETTE.value;
  return line("defcon", String(level), "", { color });
}

export function rpmText(rpm: unknown): string {
  const n = numberOf(rpm) ?? 0;
  return n > 0 && n < 1 ? n.toFixed(1) : String(Math.round(n));
}

export function latencyText(ms: unknown): string {
  const n = numberOf(ms);
  if (n === null || n <= 0) return DASH;
  return n < 1000 ? `${Math.round(n)}ms` : `${(n / 1000).toFixed(1)}s`;
}

function modelLineOf(ctx: GhostLineContext): GhostLine {
  const m = ctx.modelLine;
  const dim = m.display === DASH || m.retained;
  return line("sharedModel", m.display, m.title, { color: dim ? GHOST_PALETTE.dim : GHOST_PALETTE.accent, webColor: m.web?.color ?? null });
}

function apiModelLine(ctx: GhostLineContext): GhostLine {
  const api = objectOf(ctx.data.apiActiveModel);
  if (!api || api.status !== "active") return line("apiModel", DASH, "No active API model evidence is available.");
  const label = textOf(api.label) || textOf(api.model) || DASH;
  return line("apiModel", label, `API model ${label}`, { color: GHOST_PALETTE.accent });
}

function frontierModelLine(ctx: GhostLineContext): GhostLine {
  const web = objectOf(ctx.data.frontierActiveModel);
  if (!web || web.status !== "active") {
    const detecting = web?.status === "detecting";
    return line(
      "frontierModel",
      detecting ? "Detecting…" : DASH,
      detecting ? "WEB model detection is active; no observed model is available yet." : "No WEB model evidence is available.",
    );
  }
  const readout = modelReadout(web as unknown as ActiveModel, ctx.displayPrefs);
  const text = readout.text.replace(/ · THINK(ING)?$/, "");
  const display = readout.modeBadge ? `${readout.modeBadge} ${text}` : text;
  return line("frontierModel", display, `WEB model ${textOf(web.label)}${readout.thinking ? " · Thinking on" : ""}`, {
    color: GHOST_PALETTE.accent,
    thinking: readout.thinking,
  });
}

function requestsLine(ctx: GhostLineContext): GhostLine {
  const totals = ctx.totals.requests;
  let n: number | null;
  switch (ctx.scope.kind) {
    case "project":
    case "all":
      n = providerSum(projectsOf(ctx), "requests");
      break;
    case "unassigned":
      n = totals.unassigned;
      break;
    default:
      n = totals.overviewBasis === "projects_unavailable" ? null : (totals.overview ?? numberOf(ctx.data.totalRequests));
  }
  return line("requests", n === null ? DASH : String(Math.round(n)), scopeNote(ctx, totals));
}

function apiCostLine(ctx: GhostLineContext): GhostLine {
  let amount: number | null;
  switch (ctx.scope.kind) {
    case "project":
    case "all":
      amount = providerSum(projectsOf(ctx), "cost");
      break;
    case "unassigned":
      amount = ctx.totals.spend.unassigned;
      break;
    default:
      amount = numberOf(ctx.data.totalSpend);
  }
  return line("apiCost", money(amount), scopeNote(ctx, ctx.totals.spend));
}

// ---- context lines ------------------------------------------------------------

function contextTitle(ctx: GhostLineContext, note: string): string {
  const t = ctx.tracking;
  return [trackingSentence(t), t.reason ? `Reason: ${t.reason}` : "", note].filter((x) => x !== "").join("\n");
}

function contextLine(ctx: GhostLineContext, kind: LineKind, display: string, note: string, extra: Partial<GhostLine> = {}): GhostLine {
  return { kind, label: LABELS[kind], display, color: ctx.tracking.tone, title: contextTitle(ctx, note), ...extra };
}

export function contextPressureDisplay(visual: ContextPressureVisual, tracking: GhostTrackingReadout): string {
  const provider = tracking.provider === "UNAVAILABLE" ? "UNKNOWN" : tracking.provider;
  const lowerBound = visual.evidence_quality_category === "lower_bound_observed" || visual.evidence_quality_category === "lower_bound_remembered";
  const percent = visual.pressure_percent === null ? provider : lowerBound ? `≥${visual.pressure_percent}%` : `~${visual.pressure_percent}%`;
  const label = visual.readiness_label;
  if (visual.readiness_band === "HANDOFF_SOON" || visual.readiness_band === "HANDOFF_NOW") {
    return percent === provider ? `${label} · ${provider}` : `${label} ${percent}`;
  }
  return `${provider} · ${label}`;
}

function pressureLine(ctx: GhostLineContext): GhostLine {
  const v = ctx.contextVisual;
  const badge = v.pinned_source_visible ? { label: v.pinned_source_label, tone: v.pinned_source_tone, tooltip: v.pinned_source_tooltip } : null;
  let display = contextPressureDisplay(v, ctx.tracking);
  let title = [v.qualifier_label ? `Evidence: ${v.qualifier_label}.` : "", v.tooltip_summary].filter((x) => x !== "").join(" ");
  if (ctx.contextExpanded) {
    const page = ctx.tracking.page;
    display = [display, ctx.tracking.state, pageTitle(page), pageHost(page), v.evidence_source_label].filter((x) => x !== "").join(" · ");
    title = v.tooltip_summary;
  }
  return { kind: "ctxPressure", label: LABELS.ctxPressure, display, color: visualToneColor(v.text_tone), title, accentLabel: true, pinnedSource: badge };
}

function ageWord(seconds: number): string {
  if (seconds < 60) return `${Math.max(0, Math.round(seconds))}s`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  return `${Math.floor(seconds / 3600)}h`;
}

function twoDecimals(value: unknown): string {
  const n = numberOf(value);
  return n === null ? "UNKNOWN" : n.toFixed(2);
}

function contextLines(ctx: GhostLineContext, kind: LineKind): GhostLine {
  const t = ctx.tracking;
  const page = t.page;
  switch (kind) {
    case "ctxState":
      return contextLine(
        ctx,
        kind,
        `${t.mode.toUpperCase()} · ${t.state.replace(/_/g, " ")}`,
        "State is monitored-page selection freshness, not automatic handoff urgency.",
      );
    case "ctxReason":
      return contextLine(ctx, kind, t.reason, "");
    case "ctxIdentity":
      return contextLine(ctx, kind, twoDecimals(page?.identity_confidence), "Identity confidence comes from monitored-page telemetry.");
    case "ctxSignal": {
      const stale = t.stale || t.state === "PINNED_STALE";
      return contextLine(
        ctx,
        kind,
        `${twoDecimals(page?.signal_confidence)}${stale ? " STALE" : ""}`,
        "Signal confidence and stale status come from monitored-page telemetry.",
      );
    }
    case "ctxPage": {
      const host = pageHost(page);
      const path = pagePath(page);
      return contextLine(ctx, kind, host === "" && path === "" ? DASH : `${host || "unknown"}${path}`, "Page is the selected monitored URL host and path.");
    }
    case "ctxTitle": {
      const raw = pageTitle(page);
      const cleaned = cleanPageTitle(raw, page?.provider);
      const note = raw !== "" && cleaned !== raw ? `Full snapshot title: ${raw}` : "Title comes from the monitored page snapshot.";
      return contextLine(ctx, kind, raw || DASH, note);
    }
    case "ctxAge": {
      const raw = numberOf(page?.updated_ts);
      const at = raw === null ? null : raw > 1_000_000_000_000 ? raw : raw * 1000;
      return contextLine(
        ctx,
        kind,
        at === null ? "UNKNOWN" : `UPDATED ${ageWord((ctx.nowMs - at) / 1000)}`,
        "Snapshot age plus selected/runner-up page scores.",
      );
    }
    case "ctxScore": {
      const score = numberOf(page?.score);
      const runner = numberOf(page?.runner_up_score);
      const text = `${score === null ? DASH : Math.round(score)} / ${runner === null ? DASH : Math.round(runner)}${t.state === "AMBIGUOUS" ? " CLOSE" : ""}`;
      return contextLine(ctx, kind, text, "Selected and runner-up monitored-page scores.");
    }
    default:
      return pressureLine(ctx);
  }
}

const CONTEXT_PRESET_LINES: Partial<Record<LineKind, keyof ContextReadout["lines"]>> = {
  ctxPressure: "ctxPressure",
  ctxState: "ctxState",
  ctxPage: "ctxPage",
  ctxTitle: "ctxTitle",
  ctxAge: "ctxAge",
};

function contextPresetLine(ctx: GhostLineContext, kind: LineKind): GhostLine | null {
  const key = CONTEXT_PRESET_LINES[kind];
  if (ctx.preset !== "context" || !key) return null;
  const l = ctx.contextReadout.lines[key];
  const badge = l.pinnedSource
    ? { label: ctx.contextVisual.pinned_source_label, tone: ctx.contextVisual.pinned_source_tone, tooltip: ctx.contextVisual.pinned_source_tooltip }
    : null;
  return { kind, label: l.label, display: l.display, color: visualToneColor(l.tone), title: l.title, accentLabel: kind === "ctxPressure", pinnedSource: badge };
}

const PROJECT_SCOPED = new Set(["project", "all", "unassigned"]);

export function buildGhostLine(ctx: GhostLineContext, kind: LineKind): GhostLine {
  const preset = contextPresetLine(ctx, kind);
  if (preset) return preset;
  const modeWide = PROJECT_SCOPED.has(ctx.scope.kind);
  switch (kind) {
    case "spend":
      return spendLine(ctx);
    case "today":
      return todayLine(ctx);
    case "budget":
      return budgetLine(ctx);
    case "defcon":
      return defconLine(ctx);
    case "rpm":
      return modeWide ? line("rpm", DASH, MODE_WIDE) : line("rpm", rpmText(ctx.data.liveRPM), "");
    case "latency":
      return modeWide ? line("latency", DASH, MODE_WIDE) : line("latency", latencyText(ctx.data.liveLatency), "");
    case "sharedModel":
      return modelLineOf(ctx);
    case "apiModel":
      return apiModelLine(ctx);
    case "frontierModel":
      return frontierModelLine(ctx);
    case "requests":
      return requestsLine(ctx);
    case "apiCost":
      return apiCostLine(ctx);
    default:
      return contextLines(ctx, kind);
  }
}

export function buildGhostLines(ctx: GhostLineContext, kinds: readonly string[]): GhostLine[] {
  if (ctx.preset === "agent") return [];
  return kinds
    .filter(isLineKind)
    .slice(0, MAX_LINES)
    .map((kind) => buildGhostLine(ctx, kind));
}
