// One listener per shell event. Each resolves with a remover (a no-op outside
// the shell) and ignores payloads of the wrong shape instead of failing.
import { isObject, type JsonObject } from "../json";
import { listenShell } from "./native-shim";

export const SHELL_EVENTS = Object.freeze({
  appModeChanged: "vexa://app-mode-changed",
  cockpitDisplayPrefsChanged: "vexa://cockpit-display-prefs-changed",
  cockpitProjectScopeChanged: "vexa://cockpit-project-scope-changed",
  assistantContextSnapshot: "vexa://assistant-context-snapshot",
  ghostCopyOpenPaste: "vexa://ghost-copy-open-paste",
  ghostAskCurrentThread: "vexa://ghost-ask-current-thread",
  ghostTogglePagePin: "vexa://ghost-toggle-page-pin",
} as const);

export type Remover = () => void;

function member(payload: unknown, key: string): unknown {
  return isObject(payload) ? payload[key] : undefined;
}

export const onAppModeChanged = (callback: (mode: string) => void): Promise<Remover> =>
  listenShell(SHELL_EVENTS.appModeChanged, (payload) => {
    const mode = member(payload, "mode");
    if (typeof mode === "string") callback(mode);
  });

export const onCockpitDisplayPrefsChanged = (callback: (prefs: JsonObject) => void): Promise<Remover> =>
  listenShell(SHELL_EVENTS.cockpitDisplayPrefsChanged, (payload) => {
    const prefs = member(payload, "prefs");
    if (isObject(prefs)) callback(prefs);
  });

export const onCockpitProjectScopeChanged = (callback: (scope: JsonObject) => void): Promise<Remover> =>
  listenShell(SHELL_EVENTS.cockpitProjectScopeChanged, (payload) => {
    const scope = member(payload, "scope");
    if (isObject(scope)) callback(scope);
  });

export const onAssistantContextSnapshot = (callback: (snapshot: JsonObject) => void): Promise<Remover> =>
  listenShell(SHELL_EVENTS.assistantContextSnapshot, (payload) => {
    if (isObject(payload)) callback(payload);
  });

export const onGhostCopyOpenPaste = (callback: () => void): Promise<Remover> => listenShell(SHELL_EVENTS.ghostCopyOpenPaste, () => callback());
export const onGhostAskCurrentThread = (callback: () => void): Promise<Remover> => listenShell(SHELL_EVENTS.ghostAskCurrentThread, () => callback());
export const onGhostTogglePagePin = (callback: () => void): Promise<Remover> => listenShell(SHELL_EVENTS.ghostTogglePagePin, () => callback());

// Lets a view clean up without ever throwing: a registration that failed, or
// a remover that throws, is a console warning.
export async function releaseListener(registration: Promise<unknown> | unknown): Promise<void> {
  try {
    const remover = await registration;
    if (typeof remover === "function") remover();
  } catch (error) {
    console.warn("Shell listener could not be released:", error);
  }
}
