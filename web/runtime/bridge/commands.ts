// One wrapper per shell page command. Inside the shell each resolves with the
// command's reply and rejects with the shell's error text; outside it
// resolves with null, except the record-returning wrappers further down.
import type { AppMode } from "../app-mode/app-mode";
import {
  AUTOSTART_NOT_DESKTOP,
  BACKGROUND_APPLIED,
  BACKGROUND_NOT_DESKTOP,
  NOTIFICATION_EMPTY_TITLE,
  NOTIFICATION_NOT_DESKTOP,
  autostartFailure,
  autostartResult,
  backgroundFailure,
  notificationFailure,
  notificationResult,
  type AutostartResult,
  type DesktopResult,
} from "./desktop-results";
import { errorText, invokeShell, isDesktopShell } from "./native-shim";
import { sharedLoad } from "./shared-load";
import type { JsonObject } from "../json";

export type { JsonObject };

export interface CockpitPrefs {
  expanded: boolean;
  opacity: number;
  pinned: boolean;
  currentMode: AppMode;
  position: { x: number; y: number } | null;
}

export interface CockpitProjectScopeRecord {
  mode?: string;
  projectName?: string;
  appMode?: string;
}

export interface ProviderStateWithRevision {
  policy_revision: string;
  state: unknown;
}

export interface RuntimeDoctorContext {
  apiBase?: string;
  apiBaseSource?: string;
  repo?: { path?: string; branch?: string; commit?: string };
  preflight?: JsonObject & { status?: string; headline?: string };
  backendPort?: JsonObject & { status?: string; headline?: string };
}

export interface CockpitResize {
  width?: number;
  height: number;
  placement?: string;
}

// The reply shapes are the shell's; these casts only name them for callers.
const call = <T>(command: string, args?: JsonObject) => invokeShell(command, args) as Promise<T | null>;

// Cockpit window
export const loadCockpitPrefs = () => call<CockpitPrefs>("load_cockpit_prefs");
export const saveCockpitPrefs = (prefs: JsonObject) => call<null>("save_cockpit_prefs", { prefs });
export const setAppMode = (mode: AppMode | string) => call<null>("set_app_mode", { mode });
export const openDetachedCockpit = () => call<null>("open_detached_cockpit");
export const toggleDetachedCockpit = () => call<null>("toggle_detached_cockpit");
export const hideDetachedCockpit = () => call<null>("hide_detached_cockpit");
export const openMiniCockpit = () => call<null>("open_mini_cockpit");
export const hideMiniCockpit = () => call<null>("hide_mini_cockpit");

// A bare number is the height alone; an object sends only the members it has.
export function resizeCockpitArgs(size: number | CockpitResize): JsonObject {
  if (typeof size === "number") return { height: size };
  const args: JsonObject = {};
  if (size.width !== undefined) args.width = size.width;
  if (size.height !== undefined) args.height = size.height;
  if (size.placement !== undefined) args.placement = size.placement;
  return args;
}

export const resizeCockpit = (size: number | CockpitResize) => call<null>("resize_cockpit", resizeCockpitArgs(size));
export const resizeMiniCockpit = (width: number) => call<null>("resize_mini_cockpit", { width });

// Display preferences and project scope: every hook of a page that keeps
// one of them in step shares a load already on its way (shared-load.ts).
const displayPrefsLoads = sharedLoad(() => call<JsonObject>("load_cockpit_display_prefs"));
const projectScopeLoads = sharedLoad(() => call<CockpitProjectScopeRecord>("load_cockpit_project_scope"));
export const loadCockpitDisplayPrefs = () => displayPrefsLoads.load();
export const saveCockpitDisplayPrefs = (prefs: JsonObject) => {
  displayPrefsLoads.forget();
  return call<null>("save_cockpit_display_prefs", { prefs });
};
export const loadCockpitProjectScope = () => projectScopeLoads.load();
export const saveCockpitProjectScope = (scope: CockpitProjectScopeRecord) => {
  projectScopeLoads.forget();
  return call<null>("save_cockpit_project_scope", { scope });
};

// Provider state
export const loadProviderState = (mode: string) => call<unknown>("load_provider_state", { mode });
export const loadProviderStateWithRevision = (mode: string) => call<ProviderStateWithRevision>("load_provider_state_with_revision", { mode });
export const saveProviderState = (mode: string, state: JsonObject, basePolicyRevision?: string | null) =>
  call<string>("save_provider_state", { mode, state, basePolicyRevision: basePolicyRevision ?? null });

// Assistant
export const setAssistantContextSnapshot = (snapshot: JsonObject) => call<null>("set_assistant_context_snapshot", { snapshot });
export const loadAssistantContextSnapshot = () => call<JsonObject>("load_assistant_context_snapshot");
export const openDetachedAssistant = () => call<null>("open_detached_assistant");
export const hideDetachedAssistant = () => call<null>("hide_detached_assistant");
export const resizeAssistant = (height: number) => call<null>("resize_assistant", { height });

// HALO
export const openHaloCockpit = () => call<null>("open_halo_cockpit");
export const toggleHaloCockpit = () => call<null>("toggle_halo_cockpit");
export const hideHaloCockpit = () => call<null>("hide_halo_cockpit");
export const loadHaloPrefs = () => call<JsonObject>("load_halo_prefs");
export const saveHaloPrefs = (prefs: JsonObject) => call<null>("save_halo_prefs", { prefs });

// Ghost
export const openGhostWindow = () => call<null>("open_ghost_window");
export const hideGhostWindow = () => call<null>("hide_ghost_window_cmd");
export const loadGhostPrefs = () => call<JsonObject>("load_ghost_prefs");
export const saveGhostPrefs = (prefs: JsonObject) => call<null>("save_ghost_prefs", { prefs });
export const loadGhostSourceEvidence = () => call<unknown>("load_ghost_source_evidence");
export const saveGhostSourceEvidence = (store: unknown) => call<null>("save_ghost_source_evidence", { store });
export const readGhostSourceEvidenceFile = (path: string) => call<unknown>("read_ghost_source_evidence_file", { path });
export const readSystemClipboardText = () => call<string>("read_system_clipboard_text");
export const loadRuntimeDoctorContext = () => call<RuntimeDoctorContext>("load_runtime_doctor_context");

// True once the shell opened it; null outside the shell.
export async function openExternalUrl(url: string): Promise<true | null> {
  if (!isDesktopShell()) return null;
  await invokeShell("open_external_url", { url });
  return true;
}

// Main window
export const showMainWindow = () => call<null>("show_main_window");

export async function sendNativeNotification(title: string, body?: string | null): Promise<DesktopResult> {
  if (!isDesktopShell()) return { ...NOTIFICATION_NOT_DESKTOP };
  const trimmedTitle = String(title ?? "").trim();
  if (trimmedTitle === "") return { ...NOTIFICATION_EMPTY_TITLE };
  const trimmedBody = typeof body === "string" ? body.trim() : "";
  try {
    return notificationResult(await invokeShell("send_native_notification", { title: trimmedTitle, body: trimmedBody === "" ? null : trimmedBody }));
  } catch (error) {
    return notificationFailure(errorText(error));
  }
}

export async function setBackgroundMonitoring(enabled: boolean): Promise<DesktopResult> {
  if (!isDesktopShell()) return { ...BACKGROUND_NOT_DESKTOP };
  try {
    await invokeShell("set_background_monitoring", { enabled: Boolean(enabled) });
    return { ...BACKGROUND_APPLIED };
  } catch (error) {
    return backgroundFailure(errorText(error));
  }
}

export async function getAutostartState(): Promise<AutostartResult> {
  if (!isDesktopShell()) return { ...AUTOSTART_NOT_DESKTOP };
  try {
    return autostartResult("read", await invokeShell("get_autostart_state"));
  } catch (error) {
    return autostartFailure("read", errorText(error));
  }
}

export async function setAutostartState(enabled: boolean): Promise<AutostartResult> {
  if (!isDesktopShell()) return { ...AUTOSTART_NOT_DESKTOP };
  try {
    return autostartResult("write", await invokeShell("set_autostart_state", { enabled: Boolean(enabled) }));
  } catch (error) {
    return autostartFailure("write", errorText(error));
  }
}
