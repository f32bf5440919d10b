// The settings record the main window shares with its views: every key the
// backend sends is kept, and the keys the page relies on are given their
// defaults and types here, in one place.
import { type JsonObject as Row, numericOr, objectOrNull } from "../../runtime/json";
import { normalizeNotificationSettings, type WarningNotificationSettings } from "../alerts/notification-prefs";

export interface BackgroundRecording {
  enabled: boolean;
  frontier_enabled: boolean;
  api_enabled: boolean;
  [extra: string]: unknown;
}

export interface SettingsRecord {
  budget_limit: unknown;
  warning_limit: unknown;
  budget_enforcement_enabled: boolean;
  kill_switch_active: boolean;
  kill_switch_pin_set?: boolean;
  ghost_handoff_prompt_template: string;
  assistant_include_in_monitored_stats: boolean;
  assistant_enforce_monitored_limits: boolean;
  warning_notifications: WarningNotificationSettings;
  background_recording: BackgroundRecording;
  background_monitoring: boolean;
  limits_revision?: string;
  enforced_limits_v1?: unknown;
  api_keys_masked?: Record<string, string>;
  project_api_keys_masked?: Record<string, Record<string, string>>;
  provider_killswitches?: Record<string, boolean>;
  model_killswitches?: Record<string, boolean>;
  project_killswitches?: Record<string, boolean>;
  [key: string]: unknown;
}

const TRUE_TEXTS = new Set(["true", "1", "yes", "on"]);

// Records from before the enforcement flag carried the old default pair
// 50/40 whether or not the user chose it; only a chosen pair means "enforce".
function enforcementOf(given: Row): boolean {
  const flag = given.budget_enforcement_enabled;
  if (typeof flag === "boolean") return flag;
  if (typeof flag === "string") return TRUE_TEXTS.has(flag.trim().toLowerCase());
  if (!("budget_limit" in given) && !("warning_limit" in given)) return false;
  const budget = numericOr(given.budget_limit, 0);
  const warning = numericOr(given.warning_limit, 0);
  const legacyPair = Math.abs(budget - 50) < 0.0001 && Math.abs(warning - 40) < 0.0001;
  return !legacyPair && (budget > 0 || warning > 0);
}

function flag(value: unknown, fallback: boolean): boolean {
  return value === undefined || value === null ? fallback : Boolean(value);
}

export function normalizeSettings(value: unknown): SettingsRecord {
  const given = objectOrNull(value) ?? {};
  return {
    ...given,
    budget_limit: given.budget_limit ?? 0,
    warning_limit: given.warning_limit ?? 0,
    budget_enforcement_enabled: enforcementOf(given),
    kill_switch_active: flag(given.kill_switch_active, false),
    ghost_handoff_prompt_template: typeof given.ghost_handoff_prompt_template === "string" ? given.ghost_handoff_prompt_template : "",
    assistant_include_in_monitored_stats: flag(given.assistant_include_in_monitored_stats, true),
    assistant_enforce_monitored_limits: flag(given.assistant_enforce_monitored_limits, false),
    warning_notifications: normalizeNotificationSettings(given.warning_notifications),
    background_recording: {
      enabled: true,
      frontier_enabled: true,
      api_enabled: true,
      ...(objectOrNull(given.background_recording) ?? {}),
    } as BackgroundRecording,
    background_monitoring: given.background_monitoring === true || given.background_monitoring === "true",
  };
}

export interface KillSwitchSummary {
  globalActive: boolean;
  providerCount: number;
  modelCount: number;
  projectCount: number;
  scopedActive: number;
}

function countTrue(map: unknown): number {
  return Object.values(objectOrNull(map) ?? {}).filter((v) => v === true).length;
}

export function killSwitchSummary(settings: SettingsRecord): KillSwitchSummary {
  const providerCount = countTrue(settings.provider_killswitches);
  const modelCount = countTrue(settings.model_killswitches);
  const projectCount = countTrue(settings.project_killswitches);
  return {
    globalActive: settings.kill_switch_active === true,
    providerCount,
    modelCount,
    projectCount,
    scopedActive: providerCount + modelCount + projectCount,
  };
}

export interface BudgetNumbers {
  configuredBudget: number;
  configuredWarning: number;
  enforcement: boolean;
  enforcedLimit: number;
  enforcedWarning: number;
}

export function budgetNumbers(settings: SettingsRecord): BudgetNumbers {
  const configuredBudget = Math.max(0, numericOr(settings.budget_limit, 0));
  const warning = numericOr(settings.warning_limit, 0);
  const configuredWarning = Math.max(0, Math.min(warning, configuredBudget > 0 ? configuredBudget : warning));
  const enforcement = settings.budget_enforcement_enabled === true;
  return {
    configuredBudget,
    configuredWarning,
    enforcement,
    enforcedLimit: enforcement ? configuredBudget : 0,
    enforcedWarning: enforcement ? configuredWarning : 0,
  };
}

// Demo modes keep keys on this page only, and only ever as masked texts.
export function maskKey(key: string): string {
  return `${key.slice(0, 4)}...${key.slice(-4)}`;
}

function maskedMap(current: unknown, keys: Row): Record<string, string> {
  const out: Record<string, string> = { ...((objectOrNull(current) as Record<string, string> | null) ?? {}) };
  for (const [provider, raw] of Object.entries(keys)) {
    const key = typeof raw === "string" ? raw.trim() : "";
    if (key === "") delete out[provider];
    else out[provider] = maskKey(key);
  }
  return out;
}

// The local change a demo-mode setting write makes (no request is sent).
export function applyDemoSetting(settings: SettingsRecord, key: string, value: unknown): SettingsRecord {
  if (key === "api_keys") {
    return normalizeSettings({ ...settings, api_keys_masked: maskedMap(settings.api_keys_masked, objectOrNull(value) ?? {}) });
  }
  if (key === "project_api_keys") {
    const projects: Record<string, Record<string, string>> = { ...(settings.project_api_keys_masked ?? {}) };
    for (const [project, keys] of Object.entries(objectOrNull(value) ?? {})) {
      const next = maskedMap(projects[project], objectOrNull(keys) ?? {});
      if (Object.keys(next).length === 0) delete projects[project];
      else projects[project] = next;
    }
    return normalizeSettings({ ...settings, project_api_keys_masked: projects });
  }
  return normalizeSettings({ ...settings, [key]: value });
}
