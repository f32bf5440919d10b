// What each projected cell reads: its value text, tone, badge and title from
// the cockpit's data snapshot, plus the spend identities that drive spend
// de-duplication, the global spend display and the scope chip.
import { asObject, type JsonObject as Json, numericOr, numericOrNull } from "../../runtime/json";
import { budgetRunway, costNote, formatUsd, formatUsdPrecise, type SpendAmount } from "../useCockpitProjectScope/index";
import { modelReadout, type ActiveModel } from "../useCockpitProjectScope/index";
import { projectSpendCell, type ProjectScopeView } from "../useCockpitProjectScope/index";
import { DEFCON_BADGES, defconLevelOf } from "./signal-state";
import type { CellId } from "./cell-catalogue";

export const NO_DATA_TONE = "rgba(255,255,255,0.4)";
const GREEN = "#6EE7B7";
const AMBER = "#FCD34D";
const RED = "#F87171";

export interface CellValue {
  id: string;
  label: string;
  subLabel?: string;
  value: string;
  tone: string;
  badge?: string;
  defconLevel?: number;
  pulse?: boolean;
  sourceLabel?: string;
  title?: string;
  modeBadge?: string | null;
  fast?: boolean;
}

export interface CellContext {
  liveTelemetry: boolean;
  modeLabel?: string;
  modeAccent?: string;
  spendTone?: string;
  syncError?: string | null;
  stale?: boolean;
  syncAgeText?: string;
  scopeView?: ProjectScopeView | null;
  prefs?: { frontierInteractionModeDisplay?: string; showFrontierFastIndicator?: boolean };
  globalSpend?: number | null;
}

// Compact count: 1.2B, 3.4M, 5.6k, else the rounded integer; unknown "--".
export function compactCount(value: unknown): string {
  const n = numericOrNull(value);
  if (n === null) return "--";
  const m = Math.abs(n);
  if (m >= 1e9) return `${(n / 1e9).toFixed(1)}B`;
  if (m >= 1e6) return `${(n / 1e6).toFixed(1)}M`;
  if (m >= 1e3) return `${(n / 1e3).toFixed(1)}k`;
  return String(Math.round(n));
}

function modelOf(value: unknown): ActiveModel | null {
  const m = asObject(value);
  return typeof m.status === "string" ? (m as unknown as ActiveModel) : null;
}

function modelSourceLabel(model: ActiveModel): string {
  if (model.source === "api") return "API";
  return model.modelSignalSource === "ledger_calculation_model" ? "LEDGER" : "FRONTIER";
}

function spendOf(amount: unknown, partial: unknown): SpendAmount {
  return { amount: numericOrNull(amount), partial: partial === true };
}

export interface GlobalSpendDisplay {
  value: number | null;
  includesProjectTotals: boolean;
  title: string;
}

export function globalSpendDisplay(total: number | null, view: ProjectScopeView | null | undefined, attributed: number | null = null): GlobalSpendDisplay {
  if (total === null) return { value: null, includesProjectTotals: false, title: "Vexa spend is unknown: stored API rows carry no knowable cost." };
  if (!view || view.allProjectsCount === 0) {
    return { value: total, includesProjectTotals: true, title: "Global display total uses current Vexa spend because no project-linked spend exists." };
  }
  if (view.allProjectsSpendAvailable && view.allProjectsSpend !== null) {
    const base = Math.max(0, total - (attributed !== null && attributed > 0 ? attributed : 0));
    return {
      value: base + view.allProjectsSpend,
      includesProjectTotals: true,
      title: "Global display total combines current Vexa spend with verified project-linked spend.",
    };
  }
  return { value: total, includesProjectTotals: false, title: "Current Vexa spend is available, but verified project-linked aggregate spend is missing." };
}

export interface ScopeChip {
  kind: "project" | "all_projects" | "global" | "vexa_total";
  label: string;
  value: string;
  visible: string;
  title: string;
}

export function scopeChip(
  view: ProjectScopeView | null | undefined,
  options: { allProjectAggregation?: boolean; globalIsEverything?: boolean } = {},
): ScopeChip {
  if (view?.hasProject) {
    const name = view.selectedProjectName.toUpperCase();
    return {
      kind: "project",
      label: "PROJECT",
      value: name,
      visible: `PROJECT · ${name}`,
      title: `${view.selectedProjectName} is the active cockpit project scope.`,
    };
  }
  if (view?.isAllProjects && options.allProjectAggregation !== false) {
    return {
      kind: "all_projects",
      label: "SCOPE",
      value: "ALL PROJECTS",
      visible: "SCOPE · ALL PROJECTS",
      title: "Explicit all-project aggregation is selected.",
    };
  }
  if (options.globalIsEverything) {
    return {
      kind: "global",
      label: "SCOPE",
      value: "GLOBAL",
      visible: "SCOPE · GLOBAL",
      title: "Global cockpit telemetry. No specific project and no explicit all-project aggregation are selected.",
    };
  }
  return {
    kind: "vexa_total",
    label: "SCOPE",
    value: "VEXA TOTAL",
    visible: "SCOPE · VEXA TOTAL",
    title:
      "Vexa Total is the aggregate visible app total. Verified project-linked aggregate spend may be unavailable, so this is not labeled as project spend.",
  };
}

export interface SpendIdentities {
  values: Partial<Record<string, string>>;
  identities: Partial<Record<string, string>>;
}

// The money each spend cell shows and the scope it stands for; two cells
// with the same identity show the same figure.
export function spendIdentities(snapshot: unknown, view: ProjectScopeView | null | undefined, globalSpend: GlobalSpendDisplay | null = null): SpendIdentities {
  const s = asObject(snapshot);
  const spendValue = globalSpend?.value ?? numericOrNull(s.totalSpend);
  const values: Record<string, string> = {};
  const identities: Record<string, string> = {};
  if (spendValue !== null) {
    values.Spend = formatUsd(spendValue);
    identities.Spend = `${globalSpend?.includesProjectTotals ? "global" : "vexa_total"}:${values.Spend}`.toUpperCase();
  }
  if (view?.hasProject && view.projectSpendAvailable && view.projectSpend !== null) {
    values.ProjectSpend = formatUsd(view.projectSpend);
    identities.ProjectSpend = `project:${view.selectedProjectName.toLowerCase()}:${values.ProjectSpend}`.toUpperCase();
  } else if (view?.isAllProjects && view.allProjectsSpendAvailable && view.allProjectsSpend !== null) {
    values.ProjectSpend = formatUsd(view.allProjectsSpend);
    identities.ProjectSpend = `all_projects:${values.ProjectSpend}`.toUpperCase();
  }
  const daily = numericOrNull(s.dailySpend);
  if (daily !== null) {
    values.DailySpend = formatUsd(daily);
    identities.DailySpend = `daily:${values.DailySpend}`.toUpperCase();
  }
  return { values, identities };
}

function none(id: string, label: string, title?: string): CellValue {
  return { id, label, value: "--", tone: NO_DATA_TONE, ...(title ? { title } : {}) };
}

function killValue(s: Json): { value: string; tone: string } {
  const summary = asObject(s.killSwitchSummary);
  if (summary.globalActive === true || s.killSwitchActive === true) return { value: "GLOBAL", tone: "#EF4444" };
  const parts = [
    ["P", summary.providerCount],
    ["M", summary.modelCount],
    ["J", summary.projectCount],
  ]
    .filter(([, n]) => typeof n === "number" && n > 0)
    .map(([k, n]) => `${k}${n}`);
  return parts.length > 0 ? { value: parts.join(" "), tone: AMBER } : { value: "OFF", tone: GREEN };
}

function budgetStatus(s: Json, live: boolean): { value: string; title: string } {
  const alert = asObject(s.currentBudgetAlert);
  const scope = typeof alert.scope === "string" && alert.scope.trim() !== "" ? ` for ${alert.scope.trim()}` : "";
  const enforcement = s.budgetEnforcementEnabled === true;
  const limit = numericOr(s.budgetLimit, 0);
  if (alert.level === "limit") return { value: "Limit", title: live ? `Budget limit reached${scope}.` : `Demo budget limit reached${scope}.` };
  if (alert.level === "warning") {
    return {
      value: "Warn",
      title: live
        ? `Budget warning active${scope}; this does not mean a hard limit is active.`
        : `Demo budget warning active${scope}; this is not a hard limit badge.`,
    };
  }
  if (live) {
    if (enforcement && limit <= 0) return { value: "Off", title: "Budget status is off because no positive limit is configured." };
    if (enforcement) return { value: "Guarded", title: "Budget enforcement is configured and currently clear." };
    return { value: "Monitor", title: "Budget monitoring is active; no enforced budget limit is configured." };
  }
  if (enforcement && limit > 0) return { value: "Guarded", title: "Demo budget enforcement is configured and currently clear." };
  return { value: "Demo", title: "Demo budget posture; no live budget enforcement is claimed." };
}

export function frontierStatusText(label: unknown, live: boolean): string {
  const text = typeof label === "string" ? label.trim().toUpperCase() : "";
  if (text === "") return live ? "OFFLINE" : "DEMO";
  if (text.includes("[DEMO]")) return "DEMO";
  if (text.includes("DISCONNECTED")) return "OFFLINE";
  if (text.includes("CONNECTED")) return "ONLINE";
  if (text.includes("PAUSED")) return "PAUSED";
  if (text.includes("ACTIVE")) return "ACTIVE";
  if (text.includes("QUIET")) return "QUIET";
  return text.replace(/^(FRONTIER |SIM |LINK )/, "");
}

function modelCell(id: string, label: string, model: ActiveModel | null, ctx: CellContext): CellValue {
  if (!model || model.status === "unavailable") return none(id, label);
  if (model.status === "detecting") return { id, label, value: "Detecting...", tone: "rgba(255,255,255,0.55)", pulse: true, sourceLabel: "PENDING" };
  const readout = modelReadout(model, ctx.prefs ?? {}, true);
  return {
    id,
    label,
    value: readout.text,
    tone: model.source === "api" ? GREEN : "rgba(103,232,249,0.78)",
    sourceLabel: modelSourceLabel(model),
    modeBadge: readout.modeBadge,
    fast: readout.fast,
  };
}

function valueOf(id: CellId, label: string, s: Json, ctx: CellContext): CellValue {
  const live = ctx.liveTelemetry;
  switch (id) {
    case "CurrentModel": {
      const model = modelOf(s.currentModel);
      if (!live && (!model || model.status === "unavailable"))
        return { id, label, value: ctx.modeLabel || "DEMO", tone: ctx.modeAccent ?? "#C4B5FD", sourceLabel: "DEMO" };
      return modelCell(id, label, model, ctx);
    }
    case "SourceBadge": {
      const model = modelOf(s.currentModel);
      if (!model || model.status !== "active") return none(id, label);
      const source = modelSourceLabel(model);
      return { id, label, value: source, badge: source, tone: source === "API" ? GREEN : "rgba(103,232,249,0.78)" };
    }
    case "Spend": {
      const amount = ctx.globalSpend !== undefined && ctx.globalSpend !== null ? ctx.globalSpend : numericOrNull(s.totalSpend);
      if (amount === null) return none(id, label, "Vexa spend is unknown: stored API rows carry no knowable cost.");
      return { id, label, value: formatUsd(amount), tone: ctx.spendTone ?? "#E2E8F0", title: costNote(s.totalSpendPartial === true) };
    }
    case "LatestCallCost": {
      const cost = numericOrNull(s.latestCallCost);
      if (!live)
        return { id, label: "LAST CALL", value: "NO DATA", tone: NO_DATA_TONE, sourceLabel: "DEMO", title: "This demo snapshot has no current per-call cost." };
      if (cost !== null && s.latestCallCostStatus === "available") {
        const from = [s.latestCallProvider, s.latestCallModel].filter((v) => typeof v === "string" && v !== "").join(" / ");
        return {
          id,
          label: "LAST CALL",
          subLabel: "LAST CALL",
          value: formatUsdPrecise(cost),
          tone: "#E2E8F0",
          title: from ? `Most recent grounded live API request cost from ${from}.` : "Most recent grounded live API request cost.",
        };
      }
      const status = s.latestCallCostStatus;
      const title =
        status === "no_rows"
          ? "No replayable live API request row is available yet."
          : status === "no_cost"
            ? "The most recent live API request row does not include grounded per-call cost."
            : "Live per-call cost is unavailable from the current backend snapshot.";
      return { id, label: "LAST CALL", value: status === "pending" ? "PENDING" : "NO DATA", tone: NO_DATA_TONE, title };
    }
    case "ProjectSpend": {
      const view = ctx.scopeView;
      if (view?.isAllProjects) {
        if (view.allProjectsSpendAvailable && view.allProjectsSpend !== null) {
          return {
            id,
            label: "ALL PROJECTS",
            subLabel: "ALL PROJECTS",
            value: formatUsd(view.allProjectsSpend),
            tone: "#7DD3FC",
            sourceLabel: "PROJECTS",
            title: `All Projects spend aggregates verified project-scoped spend${view.allProjectsSpendPartial ? "; missing or unverified projects are excluded." : "."}`,
          };
        }
        return {
          id,
          label,
          value: "NO DATA",
          tone: NO_DATA_TONE,
          title: view.detail || "All Projects spend is unavailable because verified project-scoped spend is missing.",
        };
      }
      const cell = view ? projectSpendCell(view) : { state: "no_project", value: "NO PROJECT", amount: null };
      if (cell.state === "no_project")
        return { id, label: "PROJECT VIEW", subLabel: "PROJECT VIEW", value: "NO PROJECT", tone: "#FDBA74", title: view?.detail };
      if (cell.state === "available") return { id, label: "PROJECT SPEND", subLabel: "PROJECT SPEND", value: cell.value, tone: "#E2E8F0", title: view?.detail };
      return { id, label, value: cell.value, tone: NO_DATA_TONE, title: view?.detail };
    }
    case "Requests":
      return { id, label, value: compactCount(s.totalRequests), tone: "#E2E8F0" };
    case "TokensTotal":
      return { id, label, value: compactCount(s.totalTokens), tone: "#A7F3D0" };
    case "Runway": {
      const limit = numericOr(s.budgetLimit, 0);
      if (s.budgetEnforcementEnabled !== true || limit <= 0)
        return { id, label, value: live ? "UNARMED" : "DEMO", tone: live ? "#93C5FD" : (ctx.modeAccent ?? "#C4B5FD") };
      const runway = budgetRunway(spendOf(s.budgetSpend, s.budgetSpendPartial), limit, spendOf(s.dailySpend, s.dailySpendPartial));
      const tone = runway.text === "0d" ? RED : runway.text === "--" ? NO_DATA_TONE : runway.days !== null && runway.days <= 3 ? AMBER : GREEN;
      return { id, label, value: runway.text, tone };
    }
    case "RPM":
      return { id, label, value: compactCount(s.liveRPM ?? s.rpm), tone: "#E2E8F0" };
    case "TPM":
      return { id, label, value: compactCount(s.liveTPM ?? s.tpm), tone: "#C4B5FD" };
    case "Velocity":
      return { id, label, value: `${compactCount(s.liveRPM)} RPM / ${compactCount(s.liveTPM)} TPM`, tone: "#C4B5FD" };
    case "Latency": {
      const ms = numericOrNull(s.liveLatency);
      const sub = typeof s.liveLatencyLabel === "string" && s.liveLatencyLabel !== "" ? s.liveLatencyLabel : label;
      if (ms === null || ms <= 0) return { ...none(id, sub), subLabel: sub };
      return { id, label: sub, subLabel: sub, value: `${Math.round(ms)} ms`, tone: "#E2E8F0" };
    }
    case "Defcon": {
      const level = defconLevelOf(s.defconLevel);
      const badge = DEFCON_BADGES[level - 1];
      return {
        id,
        label: badge.label,
        subLabel: badge.label,
        value: `D${level}`,
        badge: `D${level}`,
        tone: badge.color,
        defconLevel: level,
        pulse: badge.pulse,
      };
    }
    case "KillSwitch":
      return { id, label, ...killValue(s) };
    case "BudgetStatus": {
      const status = budgetStatus(s, live);
      const tone =
        status.value === "Limit"
          ? RED
          : status.value === "Warn"
            ? AMBER
            : status.value === "Guarded"
              ? GREEN
              : status.value === "Demo"
                ? (ctx.modeAccent ?? "#C4B5FD")
                : "#93C5FD";
      return { id, label: "BUDGET STATUS", subLabel: "BUDGET STATUS", value: status.value, tone, title: status.title };
    }
    case "SyncStatus": {
      if (ctx.syncError) return { id, label, value: "ERR", tone: "#FCA5A5", title: ctx.syncError };
      if (!live) return { id, label, value: "DEMO", tone: ctx.modeAccent ?? "#C4B5FD" };
      return ctx.stale ? { id, label, value: "STALE", tone: AMBER } : { id, label, value: ctx.syncAgeText ?? "--", tone: "rgba(255,255,255,0.55)" };
    }
    case "FrontierStatus": {
      const status = asObject(s.frontierStatus);
      const text = frontierStatusText(status.label, live);
      const tone =
        text === "ONLINE" || text === "ACTIVE"
          ? GREEN
          : text === "OFFLINE"
            ? "#FCA5A5"
            : text === "DEMO"
              ? (ctx.modeAccent ?? "#C4B5FD")
              : "rgba(255,255,255,0.62)";
      return { id, label, value: text, tone, title: typeof status.detail === "string" ? status.detail : undefined };
    }
    case "ProviderCount":
      return { id, label, value: `${numericOr(s.activeProviderCount, 0)} LIVE`, tone: "#E2E8F0" };
    case "ProjectCount":
      return { id, label, value: String(numericOr(s.projectCount, 0)), tone: "#E2E8F0" };
    case "DailySpend": {
      const daily = numericOrNull(s.dailySpend);
      if (daily === null) return none(id, label);
      return { id, label, value: formatUsd(daily), tone: "#E2E8F0", title: costNote(s.dailySpendPartial === true) };
    }
    case "Notifications": {
      const summary = asObject(s.notificationSummary);
      if (typeof summary.label !== "string") return none(id, label);
      return {
        id,
        label,
        value: summary.label,
        tone: typeof summary.tone === "string" ? summary.tone : "#A5B4FC",
        title: typeof summary.detail === "string" ? summary.detail : undefined,
      };
    }
    case "ApiActiveModel": {
      const model = modelOf(s.apiActiveModel);
      if (!model || model.status !== "active") return none(id, label);
      return { id, label, value: model.label, tone: GREEN, sourceLabel: "API" };
    }
    case "FrontierActiveModel": {
      const model = modelOf(s.frontierActiveModel);
      if (live && model?.status === "detecting")
        return { id, label, value: "Detecting...", tone: "rgba(255,255,255,0.55)", pulse: true, sourceLabel: "FRONTIER" };
      if (!model || model.status !== "active") return none(id, label);
      const readout = modelReadout(model, ctx.prefs ?? {}, true);
      return {
        id,
        label,
        value: readout.text,
        tone: "rgba(103,232,249,0.78)",
        sourceLabel: modelSourceLabel(model),
        modeBadge: readout.modeBadge,
        fast: readout.fast,
      };
    }
  }
}

export function cellValues(entries: readonly { id: string; label: string }[], snapshot: unknown, ctx: CellContext): CellValue[] {
  const s = asObject(snapshot);
  const present = snapshot !== null && snapshot !== undefined;
  return entries.map((e) => (present ? valueOf(e.id as CellId, e.label, s, ctx) : none(e.id, e.label)));
}
