// The mini cockpit bar's pure parts: the policy chip, the lanes the default
// form draws from the projected cells, and the width the bar asks the shell
// for. Budget alerts count only when enforcement is on in the settings.
import { asObject, type JsonObject as Json } from "../../runtime/json";
import type { CellValue } from "../../modules/cockpit-surface-capabilities/index";

export type AlertLevel = "limit" | "warning" | null;

// The alert level the bar may show: none unless enforcement is on.
export function enforcedAlertLevel(snapshot: unknown): AlertLevel {
  const s = asObject(snapshot);
  if (s.budgetEnforcementEnabled !== true) return null;
  const level = asObject(s.currentBudgetAlert).level;
  return level === "limit" || level === "warning" ? level : null;
}

export interface PolicyChip {
  label: string;
  title: string;
  tone: string;
  background: string;
  border: string;
}

function alertScope(snapshot: unknown): string {
  const scope = asObject(asObject(snapshot).currentBudgetAlert).scope;
  return typeof scope === "string" && scope.trim() !== "" ? scope.trim() : "global/system budget";
}

export function policyChip(snapshot: unknown): PolicyChip | null {
  const s = asObject(snapshot);
  const kill = s.killSwitchActive === true;
  const level = enforcedAlertLevel(snapshot);
  const labels: string[] = [];
  const titles: string[] = [];
  if (kill) {
    labels.push("Guarded");
    titles.push("Kill switch active");
  }
  if (level === "limit") {
    labels.push("Limit");
    titles.push(`Budget limit reached for ${alertScope(snapshot)}`);
  } else if (level === "warning") {
    labels.push("Warning");
    titles.push(`Budget warning active for ${alertScope(snapshot)}; this is not a hard limit badge`);
  }
  if (labels.length === 0) return null;
  const red = kill || level === "limit";
  return {
    label: labels.join(" / "),
    title: titles.join(" / "),
    tone: red ? "#FCA5A5" : "#FCD34D",
    background: red ? "rgba(239,68,68,0.14)" : "rgba(245,158,11,0.14)",
    border: red ? "rgba(239,68,68,0.30)" : "rgba(245,158,11,0.28)",
  };
}

// The projected cells' own view of the policy, for de-duplication.
export function policyStatusById(snapshot: unknown): Partial<Record<string, string>> {
  const level = enforcedAlertLevel(snapshot);
  if (!level) return {};
  const value = level === "limit" ? "Limit" : "Warn";
  return { BudgetStatus: value, PolicyChip: value };
}

export interface MiniLanes {
  models: CellValue[];
  spend: CellValue[];
  metrics: CellValue[];
}

const SPEND_IDS = new Set(["Spend", "ProjectSpend", "DailySpend"]);
const MODEL_IDS = new Set(["CurrentModel", "ApiActiveModel", "FrontierActiveModel"]);

// A selected CurrentModel alone, else the selected API and Zodovira model cells.
export function miniLanes(values: readonly CellValue[], allProjects: boolean): MiniLanes {
  const modelCells = values.filter((v) => MODEL_IDS.has(v.id));
  const current = modelCells.filter((v) => v.id === "CurrentModel");
  const explicit = modelCells.filter((v) => v.id !== "CurrentModel");
  const models = explicit.length > 0 ? explicit : current;
  const spend = values
    .filter((v) => SPEND_IDS.has(v.id))
    .map((v) => ({ ...v, label: v.id === "ProjectSpend" ? (allProjects ? "ALL PROJECTS" : "PROJECT") : v.id === "DailySpend" ? "DAILY" : "CYCLE" }));
  const metrics = values.filter((v) => !SPEND_IDS.has(v.id) && !MODEL_IDS.has(v.id) && v.id !== "SourceBadge");
  return { models, spend, metrics };
}

export function scopeChipWidth(text: string): number {
  if (text === "") return 0;
  return Math.min(136, Math.max(50, 18 + 4.8 * text.length));
}

export interface DefaultWidthInput {
  scopeText: string;
  modelShown: boolean;
  spendLanes: number;
  metricLanes: number;
  alertBanner: boolean;
  policyChip: boolean;
}

// The default form's width: brand, scope chip, model, lanes, banner and chip,
// then the three actions and padding.
export function defaultFormWidth(input: DefaultWidthInput): number {
  const width =
    80 +
    scopeChipWidth(input.scopeText) +
    (input.modelShown ? 119 : 0) +
    (input.spendLanes === 0 ? 0 : input.spendLanes === 1 ? 75 : 93) +
    59 * input.metricLanes +
    (input.alertBanner ? 185 : 0) +
    (input.policyChip ? 77 : 0) +
    86 +
    12;
  return Math.round(Math.min(800, Math.max(300, width)));
}

export const RESIZE_DEBOUNCE_MS = 150;
export const RESIZE_MIN_CHANGE = 2;

// Whether a wanted width is worth a resize request.
export function needsResize(wanted: number, lastRequested: number | null): boolean {
  return lastRequested === null || Math.abs(wanted - lastRequested) >= RESIZE_MIN_CHANGE;
}

// The spend tone of the bar's money figures.
export function spendTone(snapshot: unknown, live: boolean, modeAccent: string): string {
  if (snapshot === null || snapshot === undefined) return "rgba(255,255,255,0.5)";
  if (!live) return modeAccent;
  const s = asObject(snapshot);
  const limit = typeof s.budgetLimit === "number" ? s.budgetLimit : 0;
  const spent = typeof s.budgetSpend === "number" ? s.budgetSpend : null;
  const reached = s.budgetEnforcementEnabled === true && limit > 0 && spent !== null && spent >= limit;
  return s.killSwitchActive === true || reached ? "#F87171" : "#E2E8F0";
}

// The bar's demo snapshot: the detached cockpits' demo snapshot, synced as of
// its build, with no sync error and no notification posture (delivery is
// never claimed outside live mode).
export function miniDemoSnapshot(snapshot: Json, nowMs: number): Json {
  return { ...snapshot, lastSyncMs: nowMs, syncError: null, notificationSummary: null };
}

// The sync age the SyncStatus cell shows: "--" for a page that never synced.
export function miniSyncAge(lastSyncMs: number, nowMs: number): string {
  if (!(lastSyncMs > 0)) return "--";
  const s = Math.max(0, (nowMs - lastSyncMs) / 1000);
  return s < 60 ? `${Math.round(s)}s` : `${Math.round(s / 60)}m`;
}
