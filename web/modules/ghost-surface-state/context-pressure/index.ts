// The context pressure readiness model: pure functions that turn the
// monitored chat page's pressure observation and tracking snapshot into a
// hand-off readiness verdict. No requests, no DOM.
export {
  resolveHandoffThresholds,
  readinessOfRatio,
  reachesThreshold,
  readinessRank,
  readinessOfBand,
  bandMinimumRatio,
  normalizeBand,
  type HandoffThresholds,
  type ReadinessState,
  type ThresholdProfile,
  type PressureBand,
  type ResolvedThresholds,
} from "./thresholds";
export { normalizeProvider, normalizeModelKey, lookupPublishedCeiling, type PublishedModelCeiling } from "./ceilings";
export { collectSizeEvidence, type SizeEvidence, type AuxiliaryCounts } from "./size-evidence";
export {
  normalizeContextPressure,
  chooseContextEvidence,
  type ContextPressureSignal,
  type ChosenEvidence,
  type PressureConfidence,
  type EvidenceState,
} from "./signal";
export {
  pageIdentity,
  threadKeyOfTracking,
  trackingStateOf,
  trackingPostureOf,
  trackedPage,
  type MonitoredPageIdentity,
  type TrackingState,
  type TrackingPosture,
} from "./tracking";
export {
  CONTEXT_FLOOR_STORAGE_KEY,
  proposeThreadFloor,
  updateThreadFloorStore,
  lookupThreadFloor,
  normalizeThreadFloorStore,
  type ContextFloorStore,
  type ThreadContextFloor,
  type ThreadFloorCandidate,
} from "./thread-floor";
export {
  PRESSURE_MEMORY_TTL_MS,
  buildOperationalReadout,
  buildContextGaugeReading,
  captureSamePageMemory,
  type OperationalContextReadout,
  type ContextGaugeReading,
  type SamePagePressureMemory,
  type ReadoutArgs,
  type VisualRatioSource,
} from "./readout";
export {
  REMEMBERED_PAGE_TTL_MS,
  captureMonitoredPage,
  resolveContextGauge,
  isPinnedSnapshotCurrent,
  pressureFromStatus,
  type RememberedMonitoredPage,
  type ResolvedContextGauge,
  type PinnedSnapshotOverride,
} from "./monitored-page";
export { percentOfRatio } from "./values";
