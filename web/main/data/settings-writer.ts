// The main window's writes of the settings record: plain settings, limit
// settings and the automatic kill switch. Demo modes never send; they change
// the page's own record only.
import { isObject } from "../../runtime/json";
import { apiClient, reached } from "../../runtime/api/client";
import { getSettings, saveSettings } from "../../runtime/api/settings";
import { MODE_HEADER } from "../../runtime/request-stamp";
import { LimitsRevisionConflict, LimitsValidationError, syncLegacySettings } from "../limits/index";
import { applyDemoSetting, normalizeSettings, type SettingsRecord } from "../settings/settings-record";

const LIMIT_KEYS = new Set(["budget_limit", "warning_limit", "budget_enforcement_enabled", "enforced_limits_v1"]);

// A limit save the service refused for another reason than a conflict or a
// policy violation.
export class LimitSaveError extends Error {
  override name = "LimitSaveError";
}

export interface SettingsWriterDeps {
  appMode: string;
  base: string;
  fetchImpl?: typeof fetch;
  current(): SettingsRecord;
  store(settings: SettingsRecord): void;
  setError(text: string): void;
}

function detailOf(body: unknown): unknown {
  return isObject(body) ? body.detail : undefined;
}

export function settingsWriter(deps: SettingsWriterDeps) {
  const api = apiClient(deps.base, deps.fetchImpl);
  const demo = deps.appMode !== "live";
  const post = (record: Record<string, unknown>) => saveSettings(api, record, deps.appMode);

  async function saveLimitSettings(changes: unknown): Promise<SettingsRecord | null> {
    if (!isObject(changes)) return null;
    const { expected_limits_revision: expected, ...given } = changes;
    // The older global budget fields are folded into the canonical policy
    // (and refused when they contradict it) before anything is written.
    const rest = syncLegacySettings(deps.current(), given);
    if (demo) {
      const { expected_limits_changes: _dropped, ...kept } = rest;
      const next = normalizeSettings({ ...deps.current(), ...kept });
      deps.store(next);
      return next;
    }
    const revision = expected ?? deps.current().limits_revision;
    const answer = await post(revision === undefined ? rest : { ...rest, expected_limits_revision: revision });
    if (answer.ok) {
      const next = normalizeSettings(answer.value);
      deps.store(next);
      return next;
    }
    // Nothing came back: the transport's own failure, as the save path shows it.
    if (answer.status === 0) throw new Error(answer.error ?? "Limit settings could not be saved.");
    const detail = detailOf(answer.body);
    const text = typeof detail === "string" ? detail : isObject(detail) && typeof detail.message === "string" ? detail.message : "";
    // The limits save path tells a conflict and a refusal apart by these two
    // error types, so the service's answers are handed on in them.
    if (answer.status === 409) throw new LimitsRevisionConflict(text || "Limit settings could not be saved.", isObject(detail) ? detail.current : undefined);
    if (isObject(detail) && Array.isArray(detail.violations)) throw new LimitsValidationError(detail.violations);
    throw new LimitSaveError(text || "Limit settings could not be saved.");
  }

  async function updateSetting(key: string, value: unknown, pin = ""): Promise<boolean> {
    if (LIMIT_KEYS.has(key)) {
      try {
        return (await saveLimitSettings(pin ? { [key]: value, pin } : { [key]: value })) !== null;
      } catch (error) {
        deps.setError(error instanceof Error ? error.message : String(error));
        return false;
      }
    }
    if (demo) {
      deps.store(applyDemoSetting(deps.current(), key, value));
      return true;
    }
    try {
      const answer = reached(await post(pin ? { [key]: value, pin } : { [key]: value }));
      if (!answer.ok) {
        const detail = detailOf(answer.body);
        deps.setError(typeof detail === "string" && detail ? detail : "Error updating setting");
        return false;
      }
      let record = isObject(answer.value) ? answer.value : null;
      if (!record) {
        const again = reached(await getSettings(api, { headers: { [MODE_HEADER]: deps.appMode } }));
        record = again.ok && isObject(again.value) ? again.value : null;
      }
      if (record) deps.store(normalizeSettings(record));
      deps.setError("");
      return true;
    } catch (error) {
      console.warn("Setting update failed:", error);
      return false;
    }
  }

  return { updateSetting, saveLimitSettings };
}
