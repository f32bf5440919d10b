// The root's per-project provider-key handlers. A key goes to the service in
// one settings write and the page keeps only the masks the service answers;
// removing an override is the same write with an empty key.
import { asObject as record } from "../limits/policy/json";
import type { SettingsRecord } from "./settings-record";

export interface ProjectKeyHandlers {
  globalMasked: Record<string, string>;
  projectMasked: Record<string, Record<string, string>>;
  // Where each provider's global key comes from ("env" for the backend's environment).
  globalSources: Record<string, string>;
  save(project: string, provider: string, key: string): Promise<boolean>;
  remove(project: string, provider: string): Promise<boolean>;
}

export function projectKeyHandlers(
  settings: SettingsRecord,
  backgroundStatus: unknown,
  updateSetting: (key: string, value: unknown) => Promise<boolean>,
): ProjectKeyHandlers {
  const globalSources: Record<string, string> = {};
  for (const [provider, entry] of Object.entries(record(record(record(backgroundStatus).api).providers))) {
    const source = record(entry).key_source;
    if (typeof source === "string") globalSources[provider] = source;
  }
  return {
    globalMasked: (settings.api_keys_masked ?? {}) as Record<string, string>,
    projectMasked: settings.project_api_keys_masked ?? {},
    globalSources,
    save: (project, provider, key) => updateSetting("project_api_keys", { [project]: { [provider]: key } }),
    remove: (project, provider) => updateSetting("project_api_keys", { [project]: { [provider]: "" } }),
  };
}
