// The main window's records in showcase and sandbox: everything comes from
// the demo engine's payload for the mode, with the built-in demo statistics
// and generated days only where a payload is silent. The sandbox plays the
// backend's sandbox state with the page's own limit settings and active
// models laid over it.
import { numericOr, objectOrNull } from "../../runtime/json";
import { builtInDemoStats, generatedDemoDays, type Row } from "./live-data";

export interface DemoRecords {
  stats: Row;
  spending: unknown[];
  burn: unknown;
  demoActivity: Row | null;
  frontierStats: unknown;
  frontierLimits: unknown;
  settings: unknown;
}

export function demoRecords(payload: unknown, now: Date): DemoRecords {
  const p = objectOrNull(payload) ?? {};
  return {
    stats: objectOrNull(p.stats) ?? builtInDemoStats(),
    spending: Array.isArray(p.spendingData) ? p.spendingData : generatedDemoDays(now),
    burn: p.burnData ?? null,
    demoActivity: objectOrNull(p.demoActivity),
    frontierStats: p.frontierStats ?? null,
    frontierLimits: p.frontierLimits ?? null,
    settings: p.settings ?? {},
  };
}

export interface SandboxLimitFields {
  budget_limit: unknown;
  warning_limit: unknown;
  budget_enforcement_enabled: boolean;
  kill_switch_active: boolean;
}

// What the sandbox overrides store holds: the sandbox state and the page's
// limit fields, so every surface plays the same sandbox.
export function sandboxOverrides(state: unknown, settings: SandboxLimitFields): Row {
  return {
    ...(objectOrNull(state) ?? {}),
    budget_limit: Math.max(0, numericOr(settings.budget_limit, 0)),
    warning_limit: Math.max(0, numericOr(settings.warning_limit, 0)),
    budget_enforcement_enabled: settings.budget_enforcement_enabled === true,
    kill_switch_active: settings.kill_switch_active === true,
  };
}

// The state the sandbox payload is built from: the overrides plus the
// provider store's active models.
export function sandboxPayloadState(overrides: Row, activeModels: Record<string, string[]> | null | undefined): Row {
  return activeModels && Object.keys(activeModels).length > 0 ? { ...overrides, activeModels } : { ...overrides };
}
