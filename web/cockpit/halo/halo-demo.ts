// The HALO input in showcase and sandbox: read from the demo engine's output
// for the mode, afresh on every redraw. There is no sync gate in these modes.
import { asObject, finiteOrNull, type JsonObject as Json } from "../../runtime/json";
import type { HaloInput } from "./halo-readings";

export interface HaloDemoRecord {
  budgetLimit: number;
  budgetEnforcementEnabled: boolean;
  budgetSpend: number;
  defconLevel: number;
  projects: Json;
}

export function haloDemoRecord(payload: unknown): HaloDemoRecord {
  const data = asObject(payload);
  const settings = asObject(data.settings);
  const burn = asObject(data.burnData);
  const budgetLimit = Math.max(0, finiteOrNull(settings.budget_limit) ?? 0);
  const warningLimit = finiteOrNull(settings.warning_limit) ?? 0;
  const enforcement = typeof settings.budget_enforcement_enabled === "boolean" ? settings.budget_enforcement_enabled : budgetLimit > 0 || warningLimit > 0;
  return {
    budgetLimit,
    budgetEnforcementEnabled: enforcement,
    budgetSpend: finiteOrNull(burn.total_spend) ?? 0,
    defconLevel: finiteOrNull(burn.defcon) ?? 5,
    projects: asObject(asObject(data.demoActivity).projects),
  };
}

export function haloDemoInput(record: HaloDemoRecord, projectSpend: number | null, projectSpendAvailable: boolean): HaloInput {
  return {
    live: false,
    isLive: false,
    syncError: null,
    lastSyncMs: 0,
    budgetEnforcementEnabled: record.budgetEnforcementEnabled,
    budgetLimit: record.budgetLimit,
    budgetSpend: record.budgetSpend,
    budgetSpendPartial: false,
    defconLevel: record.defconLevel,
    projectSpend,
    projectSpendAvailable,
    contextGauge: null,
    frontierContextPressure: null,
  };
}
