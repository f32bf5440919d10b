// What the Cockpit Display tab calls each cell and says under it, and the
// categories it groups cells into.
import { titleCaseLabel, type CellCategory } from "../../../modules/cockpit-surface-capabilities/index";
import type { CockpitSurface, ProjectScopeView } from "../../../modules/useCockpitProjectScope/index";

export interface CellCategoryText {
  id: CellCategory;
  label: string;
  detail: string;
  color: string;
}

export const CELL_CATEGORIES: readonly CellCategoryText[] = Object.freeze([
  { id: "model", label: "Identity & Source", detail: "Shared and source-specific model readouts.", color: "#A5B4FC" },
  { id: "core", label: "Spend & Activity", detail: "Stored totals and spend-facing workload cells.", color: "#6EE7B7" },
  { id: "rate", label: "Flow & Timing", detail: "Live request, token, and latency velocity.", color: "#C4B5FD" },
  { id: "posture", label: "Guardrails", detail: "Hard-stop and operational posture signals.", color: "#FCA5A5" },
  { id: "meta", label: "Readiness & Coverage", detail: "Sync health, alert readiness, and scope coverage.", color: "#67E8F9" },
] as CellCategoryText[]);

const LABELS: Readonly<Record<string, string>> = Object.freeze({
  RPM: "RPM",
  TPM: "TPM",
  TokensTotal: "Total Tokens",
  Defcon: "DEFCON",
  DailySpend: "Daily Spend",
  ProjectSpend: "Project Spend",
  BudgetStatus: "Budget Status",
  FrontierStatus: "Zodovira Link",
  Notifications: "Alert Channels",
  ProviderCount: "Active API Providers",
  ProjectCount: "Configured Projects",
  SyncStatus: "Sync Freshness",
  Runway: "Budget Runway",
  Latency: "API Latency",
  CurrentModel: "Shared Active Model",
  SourceBadge: "Source",
  ApiActiveModel: "API Model",
  FrontierActiveModel: "Zodovira Model",
});

export function cellLabel(id: string, label?: string): string {
  return LABELS[id] ?? titleCaseLabel(label || id);
}

const DESCRIPTIONS: Readonly<Record<string, string>> = Object.freeze({
  Velocity: "Merged RPM + TPM for Strip.",
  Spend: "Live spend pressure.",
  Requests: "Total request count.",
  TokensTotal: "Aggregate stored token volume for this scope. Not a context-window reading.",
  RPM: "Live request rate.",
  TPM: "Live token rate.",
  Runway: "Estimated days until budget exhaustion.",
  Latency: "Measured latency for live proxy and/or Vexa Assistant cloud requests only.",
  Defcon: "Current operator posture level.",
  BudgetStatus: "Budget monitoring or enforcement posture, including warning and limit states.",
  SyncStatus: "Freshness of last verified snapshot.",
  FrontierStatus: "Browser extension heartbeat/link state.",
  Notifications: "Warning-delivery channel posture, including whether any live alert path is actually armed.",
  ProviderCount: "Providers with verified API telemetry in this scope.",
  ProjectCount: "Configured project count for the current mode.",
  DailySpend: "Most recent daily cost snapshot.",
  KillSwitch: "Global or scoped proxy kill posture.",
  ApiActiveModel: "Dedicated API model readout.",
  FrontierActiveModel: "Dedicated Zodovira model readout.",
});

export function cellDescription(id: string, surface: CockpitSurface, selected: boolean, scope: ProjectScopeView | null): string {
  if (id === "ProjectSpend") {
    if (scope?.isAllProjects) return "Single-project spend only. Switch Project View to Single Project to use this cell.";
    if (scope?.projectSpendAvailable) return `Project spend only for ${scope.selectedProjectName}.`;
    return scope?.detail || "Project spend requires a cockpit project scope.";
  }
  if (id === "CurrentModel") {
    return surface === "mini" ? "Shared single-source model readout. Auto-off when API or Zodovira is enabled." : "Arbitrated active model identity.";
  }
  return DESCRIPTIONS[id] ?? (selected ? "Active on this surface." : "Available for this surface.");
}
