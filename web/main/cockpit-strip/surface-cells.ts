// The cells one in-app surface draws ("strip" or "hud"): the catalogue's
// projection for the surface, their values with the surface's context, the
// collector readout, the spend tone, the signal state and the project badge.
import {
  SURFACE_RULES,
  cellValues,
  globalSpendDisplay,
  projectSurfaceCells,
  signalState,
  spendIdentities,
  type CellValue,
  type SignalState,
} from "../../modules/cockpit-surface-capabilities/index";
import { appModeMeta } from "../../runtime/index";
import { projectScopeBadge, type CockpitDisplayPrefs, type ProjectScopeView, type ProjectScopeBadge } from "../../modules/useCockpitProjectScope/index";
import { collectorReadout, hudPalette, modePalette, spendTone, type CollectorReadout } from "./strip-model";
import type { CockpitInputs } from "./cockpit-inputs";

export interface SurfaceCells {
  structural: CellValue[];
  cells: CellValue[];
  readout: CollectorReadout;
  spendTone: string;
  signal: SignalState;
  badge: ProjectScopeBadge;
}

export function surfaceCells(surface: "strip" | "hud", input: CockpitInputs, prefs: CockpitDisplayPrefs, scope: ProjectScopeView): SurfaceCells {
  const live = input.appMode === "live";
  const meta = appModeMeta(input.appMode);
  const snapshot = surface === "strip" ? { ...input.snapshot, dailySpend: 0 } : input.snapshot;
  const total = typeof snapshot.totalSpend === "number" ? snapshot.totalSpend : null;
  const global = globalSpendDisplay(total, scope, typeof snapshot.attributedInTotal === "number" ? snapshot.attributedInTotal : null);
  const identities = spendIdentities(snapshot, scope, global);
  const projection = projectSurfaceCells(surface, prefs, SURFACE_RULES, { spendValuesById: identities.values, spendIdentitiesById: identities.identities });
  const readout = collectorReadout(surface, {
    appMode: input.appMode,
    backgroundRecording: input.backgroundRecording,
    provenance: input.provenance,
    backgroundStatus: input.backgroundStatus,
  });
  const alertState = { killSwitchActive: input.killSwitchActive, alertLevel: input.alert?.level ?? null };
  const tone = spendTone(alertState, surface === "hud" ? "rgba(255,255,255,0.9)" : modePalette(input.appMode).spend);
  const accent = surface === "hud" ? hudPalette(input.appMode, input.killSwitchActive).label : meta.accent;
  const values = cellValues(projection.rendered, snapshot, {
    liveTelemetry: live,
    modeLabel: meta.label,
    modeAccent: accent,
    spendTone: tone,
    syncError: null,
    stale: readout.stale,
    syncAgeText: readout.text,
    scopeView: scope,
    prefs,
    globalSpend: live ? undefined : global.value,
  });
  const structuralIds = new Set(projection.rendered.filter((c) => c.structural).map((c) => c.id));
  const showsProjectCell = projection.rendered.some((c) => c.id === "ProjectSpend" || c.id === "ProjectCount");
  const signal = signalState({
    appMode: input.appMode,
    live,
    currentModel: input.models.current,
    apiModel: input.models.api,
    frontierModel: input.models.frontier,
    frontierStatusLabel: (input.snapshot.frontierStatus as { label?: string } | undefined)?.label ?? null,
    budgetAlert: input.alert,
    killSwitchActive: input.killSwitchActive,
    defconLevel: input.defconLevel,
    notificationSummary: live ? (input.snapshot.notificationSummary as never) : null,
    switches: prefs,
  });
  return {
    structural: values.filter((v) => structuralIds.has(v.id as never)),
    cells: values.filter((v) => !structuralIds.has(v.id as never)),
    readout,
    spendTone: tone,
    signal,
    badge: projectScopeBadge(scope, showsProjectCell),
  };
}
