// The Ghost's stored preferences (the extra keys of the shell's ghost_prefs
// file): what a stored record restores and what every save writes. Pure.
import {
  BALANCED_LINES,
  GAUGE_MODES,
  HANDOFF_PROFILES,
  migrateGhostLines,
  normalizeGhostPreset,
  type GaugeMode,
  type GhostPreset,
  type GhostScopeChoice,
  type HandoffProfileId,
  type ProjectScopeMode,
} from "./presets";
import { asObject } from "../../../runtime/json";

export interface GhostPrefsState {
  scope: GhostScopeChoice;
  preset: GhostPreset;
  gaugeMode: GaugeMode;
  handoffThresholdProfile: HandoffProfileId;
  showProfileBadge: boolean;
  quietGhost: boolean;
  compactGhost: boolean;
  projectScopeMode: ProjectScopeMode;
  projectName: string | null;
  ornamentalMotion: boolean;
  overviewLines: string[];
  projectLines: string[];
}

export function defaultGhostPrefs(): GhostPrefsState {
  return {
    scope: "overview",
    preset: "balanced",
    gaugeMode: "contextPressure",
    handoffThresholdProfile: "balanced",
    showProfileBadge: true,
    quietGhost: false,
    compactGhost: false,
    projectScopeMode: "auto",
    projectName: null,
    ornamentalMotion: true,
    overviewLines: [...BALANCED_LINES],
    projectLines: [...BALANCED_LINES],
  };
}

const PROJECT_MODES: readonly ProjectScopeMode[] = ["auto", "all", "manual", "none"];

function nonEmptyList(value: unknown): boolean {
  return Array.isArray(value) && value.length > 0;
}

// A scope chosen in another app mode is not restored; the lines, preset and
// profile are.
export function applyStoredGhostPrefs(stored: unknown, appMode: string): GhostPrefsState {
  const out = defaultGhostPrefs();
  const src = asObject(stored);
  const storedMode = typeof src.scopeAppMode === "string" ? src.scopeAppMode.trim() : "";
  const otherMode = storedMode !== "" && appMode !== "" && storedMode !== appMode;
  if (!otherMode && (src.scope === "overview" || src.scope === "project")) out.scope = src.scope;
  out.preset = normalizeGhostPreset(src.preset);
  if ((GAUGE_MODES as readonly unknown[]).includes(src.gaugeMode)) out.gaugeMode = src.gaugeMode as GaugeMode;
  if (HANDOFF_PROFILES.some((p) => p.id === src.handoffThresholdProfile)) out.handoffThresholdProfile = src.handoffThresholdProfile as HandoffProfileId;
  if (src.showProfileBadge === false) out.showProfileBadge = false;
  if (src.quietGhost === true) out.quietGhost = true;
  if (src.compactGhost === true) out.compactGhost = true;
  if (src.ornamentalMotion === false) out.ornamentalMotion = false;
  const name = typeof src.projectName === "string" && src.projectName.trim() !== "" ? src.projectName.trim() : null;
  if (!otherMode) {
    out.projectName = name;
    if ((PROJECT_MODES as readonly unknown[]).includes(src.projectScopeMode)) out.projectScopeMode = src.projectScopeMode as ProjectScopeMode;
    else if (name !== null) out.projectScopeMode = "manual";
    else if (Object.prototype.hasOwnProperty.call(src, "projectName")) out.projectScopeMode = "all";
  }
  if (nonEmptyList(src.overviewLines)) out.overviewLines = migrateGhostLines(src.overviewLines);
  else if (nonEmptyList(src.visibleLines)) out.overviewLines = migrateGhostLines(src.visibleLines);
  if (nonEmptyList(src.projectLines)) out.projectLines = migrateGhostLines(src.projectLines);
  return out;
}

// What every save writes: all the Ghost's keys, stamped with the app mode.
export function ghostPrefsPayload(state: GhostPrefsState, appMode: string): Record<string, unknown> {
  return {
    scope: state.scope,
    preset: state.preset,
    gaugeMode: state.gaugeMode,
    handoffThresholdProfile: state.handoffThresholdProfile,
    showProfileBadge: state.showProfileBadge,
    quietGhost: state.quietGhost,
    compactGhost: state.compactGhost,
    projectScopeMode: state.projectScopeMode,
    projectName: state.projectName,
    scopeAppMode: appMode,
    ornamentalMotion: state.ornamentalMotion,
    overviewLines: [...state.overviewLines],
    projectLines: [...state.projectLines],
  };
}
