// Everything the Ghost shows for one state of its data: the tracking
// readout, the context verdict and its presentation, the model line, the
// lines and the gauge. The page resolves the scope (project identity lives
// in the doctor module) and keeps the memories; this is the pure rest.
import { projectOverviewTotals, type ProjectScopeView } from "../../useCockpitProjectScope/index";
import type { ReadoutPrefs } from "../../useCockpitProjectScope/index";
import type { GhostScope } from "../../vexa-doctor-snapshot/index";
import { pressureFromStatus } from "../context-pressure/monitored-page";
import { buildOperationalReadout, type OperationalContextReadout, type SamePagePressureMemory } from "../context-pressure/readout";
import type { ThreadContextFloor } from "../context-pressure/thread-floor";
import { numberOf, objectOf, type Json } from "../context-pressure/values";
import { buildContextReadout, type ContextReadout } from "../presentation/context-readout";
import type { ContextPressureVisual } from "../presentation/visual";
import {
  buildModelLine,
  buildSpendDelta,
  liveWebActivityFrom,
  type GroundedModelMemory,
  type ModelLine,
  type ModelReadoutInput,
  type ModelRecord,
} from "../model-readout/model-line";
import type { GaugeMode, GhostPreset, HandoffProfileId } from "../ghost-presets/presets";
import { ghostGaugeReading, type GhostGaugeReading } from "./gauge";
import { buildGhostLines, type GhostLine, type ScopeTotals } from "./lines";
import { ghostTrackingReadout, type GhostTrackingReadout } from "./tracking";

export interface GhostViewInput {
  data: Json;
  appMode: string;
  scope: GhostScope;
  projectView: ProjectScopeView | null;
  preset: GhostPreset;
  lines: readonly string[];
  gaugeMode: GaugeMode;
  profile: HandoffProfileId;
  pressureMemory: SamePagePressureMemory | null;
  contextFloor: ThreadContextFloor | null;
  groundedModel: GroundedModelMemory | null;
  contextExpanded: boolean;
  displayPrefs: ReadoutPrefs;
  nowMs: number;
}

export interface GhostView {
  operational: OperationalContextReadout;
  tracking: GhostTrackingReadout;
  contextReadout: ContextReadout;
  visual: ContextPressureVisual;
  modelInput: ModelReadoutInput;
  modelLine: ModelLine;
  lines: GhostLine[];
  gauge: GhostGaugeReading;
  totals: ScopeTotals;
}

function sumProjects(projects: Json, key: "requests"): { total: number | null; available: boolean } {
  let sum = 0;
  let seen = false;
  for (const raw of Object.values(projects)) {
    for (const entry of Object.values(objectOf(objectOf(raw)?.providers) ?? {})) {
      const n = numberOf(objectOf(entry)?.[key]);
      if (n !== null) {
        sum += n;
        seen = true;
      }
    }
  }
  return { total: seen ? sum : null, available: seen };
}

export function scopeTotalsOf(data: Json, appMode: string, projectView: ProjectScopeView | null): ScopeTotals {
  const projects = objectOf(data.projects) ?? {};
  const activity = objectOf(data.demoActivity) ?? {};
  const count = Object.keys(projects).length;
  const requests = sumProjects(projects, "requests");
  return {
    spend: projectOverviewTotals({
      appMode,
      total: data.totalSpend,
      projectsTotal: projectView?.allProjectsSpend ?? null,
      projectsTotalAvailable: projectView?.allProjectsSpendAvailable ?? false,
      projectsTotalPartial: projectView?.allProjectsSpendPartial ?? false,
      projectCount: count,
      attributed: activity.attributedProjectEventSpend,
    }),
    requests: projectOverviewTotals({
      appMode,
      total: data.totalRequests,
      projectsTotal: requests.total,
      projectsTotalAvailable: requests.available,
      projectsTotalPartial: false,
      projectCount: count,
      attributed: activity.attributedProjectEventRequests,
    }),
  };
}

export function modelInputOf(
  data: Json,
  contextReadout: ContextReadout,
  groundedModel: GroundedModelMemory | null,
  appMode: string,
  nowMs: number,
  displayPrefs: ReadoutPrefs,
): ModelReadoutInput {
  const diagnostics = objectOf(data.frontierRuntimeDiagnostics);
  const heartbeatCurrent = diagnostics?.heartbeat_current === true;
  return {
    currentModel: (data.currentModel as ModelRecord | null) ?? null,
    apiActiveModel: (data.apiActiveModel as ModelRecord | null) ?? null,
    frontierActiveModel: (data.frontierActiveModel as ModelRecord | null) ?? null,
    frontierHeartbeatCurrent: heartbeatCurrent,
    frontierActiveTurnModelPresent: diagnostics?.active_turn_model_present === true,
    latestCallModel: (data.latestCallModel as string | null) ?? null,
    latestCallTimestamp: (data.latestCallTimestamp as string | null) ?? null,
    latestCallProvider: (data.latestCallProvider as string | null) ?? null,
    latestCallCost: numberOf(data.latestCallCost),
    nowMs,
    mode: appMode,
    rememberedGroundedModel: groundedModel,
    liveWebActivity: liveWebActivityFrom({ pressure: data.frontierContextPressure, contextReadout, heartbeatCurrent }),
    displayPrefs,
  };
}

export function buildGhostView(input: GhostViewInput): GhostView {
  const data = input.data;
  const readoutArgs = {
    pressure: pressureFromStatus(data),
    pressureMemory: input.pressureMemory,
    contextFloor: input.contextFloor,
    thresholdProfile: input.profile,
    nowMs: input.nowMs,
  };
  const syncError = typeof data.contextGaugeSyncError === "string" ? data.contextGaugeSyncError : "";
  const operational = buildOperationalReadout({ ...readoutArgs, tracking: data.contextGauge, syncError });
  const contextReadout = buildContextReadout(data, readoutArgs);
  const visual = contextReadout.visual;
  const tracking = ghostTrackingReadout(data, visual.evidence_state);
  const modelInput = modelInputOf(data, contextReadout, input.groundedModel, input.appMode, input.nowMs, input.displayPrefs);
  const modelLine = buildModelLine(modelInput);
  const totals = scopeTotalsOf(data, input.appMode, input.projectView);
  const lines = buildGhostLines(
    {
      data,
      appMode: input.appMode,
      scope: input.scope,
      totals,
      projectView: input.projectView,
      preset: input.preset,
      contextReadout,
      contextVisual: visual,
      tracking,
      modelLine,
      spendDelta: buildSpendDelta(modelInput),
      contextExpanded: input.contextExpanded,
      displayPrefs: input.displayPrefs,
      nowMs: input.nowMs,
    },
    input.lines,
  );
  const gauge = ghostGaugeReading({ mode: input.gaugeMode, visual, data, projectScoped: input.scope.kind === "project", projectView: input.projectView });
  return { operational, tracking, contextReadout, visual, modelInput, modelLine, lines, gauge, totals };
}
