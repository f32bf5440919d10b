// What the main window's lazily loaded views take from the main window's own
// code. The entry (main.tsx) re-exports it, so it is built into the `main`
// module and a view that imports it reuses the module the page already has.
export { NotBuiltPanel } from "./core/not-built";
// The limit code lazy views take from here rather than importing it.
export * from "./limits/index";
// The Zodovira plans and the runway helpers Billing and Token Intelligence share.
export * from "./dashboard/plans";
export { PlanEditor } from "./dashboard/PlanEditor";
export { PLAN_EDITOR_STYLES } from "./dashboard/styles";
export {
  nextResetDate,
  weightedRateBlend,
  coefficientOfVariation,
  confidenceTier,
  type RateSample,
  type RateBlend,
  type ConfidenceTier,
} from "./dashboard/runway";
// The searchable option picker (Models, Flight Rules, assistant views).
export { OptionPicker, pickerPlacement, type PickerOption } from "./picker/OptionPicker";
export { OPTION_PICKER_CSS } from "./picker/styles";
// The mode's provider-state store.
export { useProviderStore } from "./core/provider-store-context";
export { PROVIDER_REGISTRY, lookupModel, providerEntries } from "../runtime/catalog/index";
export type { ViewData, ViewSettingsWriter, ViewSelection, ViewAlertDelivery, ViewSlices } from "./core/view-inputs";
// The agent surfaces' request function, lane lifecycle labels and controls.
export * from "./agent-surface/index";
// Newer answers win over slow older ones.
export { createPollGate, type PollGate } from "../runtime/index";
// The service's base address (the fetch bridge stamps every request to it).
export { API_BASE } from "../runtime/index";
// Paths of files or folders dropped on the window (shell only).
export { onWindowFileDrop } from "../runtime/index";
// Copying and downloading the views' exports.
export { copyText, downloadText } from "../runtime/index";
// A loop that polls only while the page is visible.
export { startVisiblePolling } from "../runtime/index";
// The motion state and the page's visibility as hooks (the canvas maps).
export { runPacedFrames, useMotionState, usePageVisible } from "../runtime/index";
// Provider integration status, the setup steps and the stored-key helpers the
// Providers view and the Control Center share.
export * from "./setup/index";
// What the Alerts view renders from: the channel descriptors, the derived
// channel states and proof rows, and the alert-delivery state the root holds.
export {
  CATEGORY_DESCRIPTORS,
  CHANNEL_DESCRIPTORS,
  OUTBOUND_CHANNELS,
  WEBHOOK_SIGNED_NOTE,
  WEBHOOK_UNSIGNED_NOTE,
  type ChannelDescriptor,
  type OutboundChannel,
} from "./alerts/channel-descriptors";
export { channelProofRow, channelRoutes, isQuietRow, maskDestination, routesLabel, statusBadge, type ProofRow } from "./alerts/channel-proof";
export { candidateLabel, NOTE_COLOURS, type ActionNote } from "./alerts/delivery-actions";
export {
  channelStatus,
  eventSummary,
  list as listOf,
  text as textOf,
  type ChannelState,
  type Row as AlertRow,
} from "./alerts/delivery-status";
export type { AlertDeliveryState, PreviewEvent } from "./alerts/useAlertDelivery";
export { backgroundMonitoringPosture } from "./alerts/alert-derivation";
export type { NotificationContentPrefs } from "./alerts/notification-prefs";
export type { ChecklistItem, ProofLane } from "./alerts/proof-lanes";
export type { AlertProofState } from "./alerts/proof-state";
export type { WebPushState } from "./push/useWebPush";
export { isDesktopShell } from "../runtime/index";
