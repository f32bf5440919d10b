// When the Sandbox Lab writes its drafts: 520 ms after the last change, the
// settings first and then the scenario state, each only when it differs from
// what the sandbox holds. A combination that failed is not sent again until
// the user changes something, so a stopped service is not hammered.
import type { JsonObject as Row } from "../../runtime/json";
import type { AutosaveTimers } from "../limits/editor/autosave";
import { labSettingsDirty, labStateDirty, normalizeLabSettings, normalizeLabState, type LabSettings, type LabStatus } from "./lab-model";

export interface LabDrafts {
  state: Row;
  settings: unknown;
}

export interface LabSaverDeps {
  saveSettings(settings: LabSettings): Promise<unknown>;
  applyState(state: Row): Promise<unknown>;
  setStatus(status: LabStatus): void;
  timers?: AutosaveTimers;
}

export interface LabSaver {
  // The user changed a draft: a failed combination may be tried again.
  edited(): void;
  // Drafts against what the sandbox holds; `blocked` while a write is in
  // flight or has been since the drafts were copied.
  consider(drafts: LabDrafts, incoming: LabDrafts, blocked: boolean): void;
  cancel(): void;
}

export const LAB_SAVE_DELAY_MS = 520;

const defaultTimers: AutosaveTimers = {
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export function createLabSaver(deps: LabSaverDeps): LabSaver {
  const timers = deps.timers ?? defaultTimers;
  let handle: unknown = null;
  let saving = false;
  let failed: string | null = null;
  const keyOf = (d: LabDrafts) => JSON.stringify([normalizeLabSettings(d.settings), normalizeLabState(d.state)]);
  const cancel = () => {
    if (handle !== null) timers.clearTimeout(handle);
    handle = null;
  };

  const save = async (drafts: LabDrafts, settingsDirty: boolean, stateDirty: boolean) => {
    saving = true;
    deps.setStatus("SAVING");
    try {
      if (settingsDirty) await deps.saveSettings(normalizeLabSettings(drafts.settings));
      if (stateDirty) await deps.applyState(normalizeLabState(drafts.state));
      deps.setStatus("SAVED");
    } catch {
      failed = keyOf(drafts);
      deps.setStatus("SAVE ISSUE");
    } finally {
      saving = false;
    }
  };

  return {
    edited() {
      failed = null;
    },
    consider(drafts, incoming, blocked) {
      const settingsDirty = labSettingsDirty(drafts.settings, incoming.settings);
      const stateDirty = labStateDirty(drafts.state, incoming.state);
      if (!settingsDirty && !stateDirty) {
        cancel();
        if (!saving && failed === null) deps.setStatus("SAVED");
        return;
      }
      if (blocked || saving) return;
      if (failed === keyOf(drafts)) {
        cancel();
        deps.setStatus("SAVE ISSUE");
        return;
      }
      deps.setStatus("EDITING");
      cancel();
      handle = timers.setTimeout(() => {
        handle = null;
        void save(drafts, settingsDirty, stateDirty);
      }, LAB_SAVE_DELAY_MS);
    },
    cancel,
  };
}
