// The sandbox's three writes: its settings record, its demo state and a
// reset to a preset. They exist only in sandbox mode (any other mode, or a
// value that is not an object, gives null without a request); every failure
// throws with a fixed text, which is also kept as the sandbox error shown by
// the sandbox panel and the Control Center.
import { isObject } from "../../runtime/json";
import { type ApiAnswer, apiClient } from "../../runtime/api/client";
import { resetSandbox, saveSandboxState } from "../../runtime/api/sandbox";
import { saveSettings } from "../../runtime/api/settings";
import { normalizeSettings, type SettingsRecord } from "../settings/settings-record";

export interface SandboxWriterDeps {
  appMode: string;
  base: string;
  fetchImpl?: typeof fetch;
  storeSettings(settings: SettingsRecord): void;
  storeState(state: unknown): void;
  setBusy(busy: boolean): void;
  setError(text: string): void;
}

export interface SandboxWriters {
  saveSandboxSettings(record: unknown): Promise<SettingsRecord | null>;
  applySandboxState(state: unknown): Promise<unknown>;
  resetSandbox(preset?: string): Promise<unknown>;
}

export function sandboxWriters(deps: SandboxWriterDeps): SandboxWriters {
  const api = apiClient(deps.base, deps.fetchImpl);
  const inSandbox = deps.appMode === "sandbox";

  // The answer's record, else the service's detail or the fixed text (also
  // when nothing came back).
  const settle = async (request: Promise<ApiAnswer<unknown>>, fallback: string): Promise<unknown> => {
    const answer = await request;
    if (answer.ok) return answer.value;
    throw new Error(answer.status === 0 ? fallback : (answer.error ?? fallback));
  };

  // Keeps the error text for the panels and passes the failure on.
  const remembered = async <T>(run: () => Promise<T>): Promise<T> => {
    try {
      return await run();
    } catch (error) {
      deps.setError(error instanceof Error ? error.message : String(error));
      throw error;
    }
  };

  // The answer of a state write or reset: {state, settings}.
  const takeStateAnswer = (answer: unknown): unknown => {
    const body = isObject(answer) ? answer : {};
    if (isObject(body.settings)) deps.storeSettings(normalizeSettings(body.settings));
    const state = body.state ?? null;
    deps.storeState(state);
    return state;
  };

  const stateWrite = async (request: () => Promise<ApiAnswer<unknown>>, fallback: string): Promise<unknown> => {
    deps.setBusy(true);
    deps.setError("");
    try {
      return await remembered(async () => takeStateAnswer(await settle(request(), fallback)));
    } finally {
      deps.setBusy(false);
    }
  };

  return {
    async saveSandboxSettings(record) {
      if (!inSandbox || !isObject(record)) return null;
      deps.setError("");
      return remembered(async () => {
        const next = normalizeSettings(await settle(saveSettings(api, record, "sandbox"), "Unable to save Sandbox settings."));
        deps.storeSettings(next);
        return next;
      });
    },
    async applySandboxState(state) {
      if (!inSandbox || !isObject(state)) return null;
      return stateWrite(() => saveSandboxState(api, state), "Unable to save Sandbox demo state.");
    },
    async resetSandbox(preset = "showcase_baseline") {
      if (!inSandbox) return null;
      return stateWrite(() => resetSandbox(api, preset), "Unable to reset Sandbox.");
    },
  };
}
