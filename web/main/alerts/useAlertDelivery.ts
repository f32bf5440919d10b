// The main window's alert-delivery state and actions: the backend's delivery
// status and sender secrets, per-channel drafts and action states, receipt
// codes, Telegram detection, the previews, the view toggles of the Alerts
// view (kept here so they survive leaving the view), the autostart state and
// the automatic dispatch of budget warnings and kill-switch notices.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { alertDeliveryPosture, type DeliveryPostureSummary } from "../../modules/useCockpitProjectScope/index";
import {
  type ApiClient,
  dispatchNotification,
  getAutostartState,
  getNotificationSecrets,
  getNotificationStatus,
  reached,
  SERVICE,
  setAutostartState as writeAutostart,
  startVisiblePolling,
  type AutostartResult,
} from "../../runtime/index";
import { budgetDispatchPlan, dispatchLedger, killDispatchPlan, type DispatchPlan } from "./alert-dispatch";
import { DEFAULT_NTFY_SERVER, OUTBOUND_CHANNELS, type OutboundChannel } from "./channel-descriptors";
import { deliveryActions, followSavedDestinations, receiptCodeDraft, type ActionNote, type TelegramCandidate } from "./delivery-actions";
import { objectOrNull as record, sameJson, type JsonObject } from "../../runtime/json";
import { channelStatus, deriveChannelState, recentActivity, text, type ChannelState, type Row } from "./delivery-status";
import { composeMessage, samplePushPayload, type ComposedMessage } from "./message-composer";
import { CHANNEL_ORDER, CONTENT_LABELS, type AlertCategory, type NotificationContentPrefs, type WarningNotificationSettings } from "./notification-prefs";

export interface SaveState {
  saving: boolean;
  note: ActionNote | null;
}

export interface BusyNote {
  busy: boolean;
  note: ActionNote | null;
}

export interface TelegramDetectState extends BusyNote {
  candidates: TelegramCandidate[];
}

export type PreviewEvent = "warning" | "limit" | "enforcement";

export interface AlertDeliveryInputs {
  appMode: string;
  prefs: WarningNotificationSettings;
  killSwitchActive: boolean;
  updateSetting(key: string, value: unknown): Promise<boolean>;
  currentBudgetAlert: { level: string; title: string; message: string } | null;
  enforcedLimit: number;
  enforcedWarning: number;
  spendUsd: number | null;
  spendPartial: boolean;
}

export interface AlertDeliveryState {
  status: Row | null;
  statusError: string;
  reloadStatus(): Promise<void>;
  summary: DeliveryPostureSummary;
  channels: Record<OutboundChannel, ChannelState>;
  lastActivity: Row | null;
  recentActivity: Row[];
  receiptSummaries: Record<string, string>;
  drafts: Record<string, string>;
  setDraft(channel: OutboundChannel, value: string): void;
  saveStates: Record<string, SaveState>;
  hasUnsaved(channel: OutboundChannel): boolean;
  commit(channel: OutboundChannel): Promise<void>;
  testStates: Record<string, BusyNote>;
  sendTest(channel: OutboundChannel): Promise<void>;
  receiptDrafts: Record<string, string>;
  setReceiptDraft(channel: OutboundChannel, value: string): void;
  verifyStates: Record<string, BusyNote>;
  verifyReceipt(channel: OutboundChannel): Promise<void>;
  secrets: Row | null;
  secretDrafts: Record<string, string>;
  setSecretDraft(name: string, value: string): void;
  secretStates: Record<string, BusyNote>;
  saveSecret(name: string): Promise<void>;
  clearSecret(name: string): Promise<void>;
  telegramDetect: TelegramDetectState;
  detectTelegramChatId(): Promise<void>;
  applyTelegramCandidate(chatId: string): void;
  toggleMaster(): void;
  toggleContent(key: keyof NotificationContentPrefs): void;
  toggleInApp(): void;
  toggleRoute(channel: string, category: AlertCategory): void;
  toggleEnabled(channel: OutboundChannel): void;
  contentLabels: Readonly<Record<keyof NotificationContentPrefs, string>>;
  previews: Record<"warning" | "limit" | "kill", ComposedMessage>;
  webhookSample: Record<string, unknown>;
  previewEvent: PreviewEvent;
  setPreviewEvent(event: PreviewEvent): void;
  expanded: Record<string, boolean>;
  toggleExpanded(key: string): void;
  expandAll: boolean;
  toggleExpandAll(): void;
  showAllActivity: boolean;
  toggleShowAllActivity(): void;
  autostart: AutostartResult;
  setAutostart(enabled: boolean): Promise<void>;
  webPushChannel: Row | null;
  webPushDetail: string;
  webPushRoutes: AlertCategory[];
  ntfyServerUrl: string;
  webhookSigningConfigured: boolean;
  dispatchError: string;
}

export const WEB_PUSH_NOT_SET_UP = "Web push is not set up yet. No service worker, push subscription, or send path exists — this row cannot send anything.";

export const DELIVERY_STATUS_POLL_MS = 5000;

function unstamped(status: JsonObject | null): JsonObject | null {
  if (status === null) return null;
  const { generated_at: _stamp, ...rest } = status;
  return rest;
}

const INITIAL_AUTOSTART: AutostartResult = { ok: false, status: "unknown", enabled: false, detail: "" };

function patch<T>(set: (fn: (current: Record<string, T>) => Record<string, T>) => void, key: string, value: T) {
  set((current) => ({ ...current, [key]: value }));
}

export function useAlertDelivery(inputs: AlertDeliveryInputs, client: ApiClient = SERVICE): AlertDeliveryState {
  const { appMode, prefs } = inputs;
  const [status, setStatus] = useState<Row | null>(null);
  const [statusError, setStatusError] = useState("");
  const [secrets, setSecrets] = useState<Row | null>(null);
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [saveStates, setSaveStates] = useState<Record<string, SaveState>>({});
  const [testStates, setTestStates] = useState<Record<string, BusyNote>>({});
  const [receiptDrafts, setReceiptDrafts] = useState<Record<string, string>>({});
  const [verifyStates, setVerifyStates] = useState<Record<string, BusyNote>>({});
  const [secretDrafts, setSecretDrafts] = useState<Record<string, string>>({});
  const [secretStates, setSecretStates] = useState<Record<string, BusyNote>>({});
  const [telegramDetect, setTelegramDetect] = useState<TelegramDetectState>({ busy: false, note: null, candidates: [] });
  const [previewEvent, setPreviewEvent] = useState<PreviewEvent>("warning");
  const [expanded, setExpanded] = useState<Record<string, boolean>>({});
  const [expandAll, setExpandAll] = useState(false);
  const [showAllActivity, setShowAllActivity] = useState(false);
  const [autostart, setAutostartState] = useState<AutostartResult>(INITIAL_AUTOSTART);
  const [dispatchError, setDispatchError] = useState("");
  const latest = useRef(inputs);
  latest.current = inputs;

  const reloadStatus = async () => {
    try {
      const answer = reached(await getNotificationStatus(client));
      if (!answer.ok) throw new Error(`Notification status failed (${answer.status})`);
      // A status the same as the last one redraws nothing. The service
      // stamps each status with the moment it built it; nothing here reads
      // that stamp, so a status that moved only its stamp is the same one.
      const next = record(answer.value);
      setStatus((was) => (sameJson(unstamped(was), unstamped(next)) ? was : next));
      setStatusError("");
    } catch (error) {
      setStatus(null);
      setStatusError(error instanceof Error && error.message ? error.message : "Unable to load notification status.");
    }
  };
  const reloadSecrets = async () => {
    try {
      const answer = await getNotificationSecrets(client);
      setSecrets(answer.ok ? record(answer.value) : null);
    } catch {
      setSecrets(null);
    }
  };

  const actions = useMemo(
    () =>
      deliveryActions({
        appMode,
        client,
        prefs: () => latest.current.prefs,
        updateSetting: (key, value) => latest.current.updateSetting(key, value),
        reloadStatus,
        reloadSecrets,
      }),
    [appMode],
  );

  // The status is re-read when the notification preferences change, not on
  // every replaced settings record (the live data rounds replace it every few
  // seconds); each action reloads it after its own write or send. In live it
  // is also re-read on the data rounds' rhythm while the window shows, so the
  // service's own sends and cooldowns appear; a hidden window asks nothing.
  const prefsKey = JSON.stringify(prefs);
  useEffect(() => {
    void reloadStatus();
  }, [appMode, prefsKey]);
  useEffect(() => {
    if (appMode !== "live") return undefined;
    return startVisiblePolling({ fetchData: () => void reloadStatus(), pollMs: DELIVERY_STATUS_POLL_MS, fetchAtStart: false });
  }, [appMode]);
  useEffect(() => {
    void reloadSecrets();
    void getAutostartState().then(setAutostartState);
  }, [appMode]);

  // A draft follows its saved destination whenever that changes; the other
  // channels' drafts are left as typed.
  const savedKey = OUTBOUND_CHANNELS.map((c) => prefs.channels[c]?.recipient ?? "").join("\u0000");
  const lastSaved = useRef<Record<string, string>>({});
  useEffect(() => {
    const saved = Object.fromEntries(OUTBOUND_CHANNELS.map((c) => [c, prefs.channels[c]?.recipient ?? ""]));
    const previous = lastSaved.current;
    lastSaved.current = saved;
    setDrafts((current) => followSavedDestinations(current, previous, saved).drafts);
  }, [savedKey]);

  const draftOf = (c: OutboundChannel) => drafts[c] ?? prefs.channels[c]?.recipient ?? "";
  const master = prefs.master_enabled === true;
  const channels = {} as Record<OutboundChannel, ChannelState>;
  for (const c of OUTBOUND_CHANNELS) {
    channels[c] = deriveChannelState(c, { appMode, masterEnabled: master, status, statusError, prefs, draft: draftOf(c) });
  }
  const summary = alertDeliveryPosture(appMode, status, statusError, master);
  const receiptSummaries: Record<string, string> = {};
  for (const c of OUTBOUND_CHANNELS) receiptSummaries[c] = channels[c].receiptSummary;

  // The latest activity of the posture summary, as the event it came from.
  let lastActivity: Row | null = null;
  let lastAt = -Infinity;
  for (const view of summary.channels) {
    if (!view.activity) continue;
    const at = view.activity.at ?? -Infinity;
    if (lastActivity === null || at > lastAt) {
      lastAt = at;
      const s = channelStatus(status, view.id) ?? {};
      const field = { sent: "last_sent", accepted: "last_accepted", cooldown: "last_cooldown", failure: "last_failure", attempt: "last_attempt" }[
        view.activity.kind
      ];
      lastActivity = { channel: view.id, kind: view.activity.kind, ...(record(s[field]) ?? record(s.last_event) ?? {}) };
    }
  }

  const webPushChannel = channelStatus(status, "web_push");
  const hasUnsaved = (c: OutboundChannel) => draftOf(c).trim() !== (prefs.channels[c]?.recipient ?? "").trim();

  const commit = async (c: OutboundChannel) => {
    patch(setSaveStates, c, { saving: true, note: null });
    const note = await actions.commitDestination(c, draftOf(c));
    patch(setSaveStates, c, { saving: false, note });
  };

  const sendTest = async (c: OutboundChannel) => {
    patch(setTestStates, c, { busy: true, note: null });
    patch(setTestStates, c, { busy: false, note: await actions.sendTest(c) });
  };

  const verifyReceipt = async (c: OutboundChannel) => {
    patch(setVerifyStates, c, { busy: true, note: null });
    const result = await actions.verifyReceipt(c, receiptDrafts[c] ?? "");
    if (result.confirmed) {
      // The confirmation ends the save-test-confirm steps: their notes
      // ("Destination saved.", "... Enter the 6-digit code below") are done.
      patch(setReceiptDrafts, c, "");
      patch(setTestStates, c, { busy: false, note: null });
      patch(setSaveStates, c, { saving: false, note: null });
    }
    patch(setVerifyStates, c, { busy: false, note: { tone: result.tone, message: result.message } });
  };

  const saveSecret = async (name: string) => {
    patch(setSecretStates, name, { busy: true, note: null });
    const result = await actions.saveSecret(name, secretDrafts[name] ?? "");
    if (result.saved) patch(setSecretDrafts, name, "");
    patch(setSecretStates, name, { busy: false, note: { tone: result.tone, message: result.message } });
  };

  const clearSecret = async (name: string) => {
    patch(setSecretStates, name, { busy: true, note: null });
    patch(setSecretStates, name, { busy: false, note: await actions.clearSecret(name) });
  };

  const detectTelegramChatId = async () => {
    setTelegramDetect((current) => ({ ...current, busy: true, note: null }));
    const result = await actions.detectTelegramChatId();
    setTelegramDetect({ busy: false, note: { tone: result.tone, message: result.message }, candidates: result.candidates });
  };

  const applyTelegramCandidate = (chatId: string) => {
    const id = chatId.trim();
    patch(setDrafts, "telegram", id);
    setTelegramDetect((current) => ({
      ...current,
      note: { tone: "success", message: `Chat id ${id} filled in — save it, then send a test to prove the path.` },
    }));
  };

  // Previews of what each channel would receive now.
  const context = {
    spendUsd: inputs.spendUsd,
    spendPartial: inputs.spendPartial,
    thresholdUsd: inputs.enforcedWarning,
    limitUsd: inputs.enforcedLimit,
    scopeLabel: "all monitored API providers",
  };
  const previews = {
    warning: composeMessage("warning", appMode, prefs.content, context),
    limit: composeMessage("limit", appMode, prefs.content, context),
    kill: composeMessage("kill", appMode, prefs.content, context),
  };

  // Automatic dispatch: once per alert and set of destinations.
  const budgetLedger = useRef(dispatchLedger());
  const killLedger = useRef(dispatchLedger());
  const dispatch = (plan: DispatchPlan, ledger: ReturnType<typeof dispatchLedger>) => {
    if (!ledger.claim(plan.key)) return;
    void dispatchNotification(client, plan.body)
      .then((answer) => {
        if (!reached(answer).ok) throw new Error(`${plan.failureText} (${answer.status})`);
        ledger.settle(plan.key, true);
        setDispatchError("");
      })
      .catch((error: unknown) => {
        ledger.settle(plan.key, false);
        setDispatchError(error instanceof Error ? error.message : String(error));
      })
      .finally(() => void reloadStatus());
  };
  const budgetPlan = budgetDispatchPlan({
    appMode,
    prefs,
    alert: inputs.currentBudgetAlert,
    enforcedLimit: inputs.enforcedLimit,
    enforcedWarning: inputs.enforcedWarning,
    spendUsd: inputs.spendUsd,
    spendPartial: inputs.spendPartial,
  });
  const killPlan = killDispatchPlan({ appMode, prefs, killSwitchActive: inputs.killSwitchActive, message: previews.kill });
  useEffect(() => {
    if (budgetPlan) dispatch(budgetPlan, budgetLedger.current);
  }, [budgetPlan?.key]);
  useEffect(() => {
    if (!inputs.currentBudgetAlert) budgetLedger.current.reset();
  }, [Boolean(inputs.currentBudgetAlert)]);
  useEffect(() => {
    if (killPlan) dispatch(killPlan, killLedger.current);
  }, [killPlan?.key]);
  useEffect(() => {
    if (!inputs.killSwitchActive) killLedger.current.reset();
  }, [inputs.killSwitchActive]);

  const ntfy = channelStatus(status, "ntfy");
  const webhook = channelStatus(status, "http_webhook");
  return {
    status,
    statusError,
    reloadStatus,
    summary,
    channels,
    lastActivity,
    recentActivity: recentActivity(status, CHANNEL_ORDER),
    receiptSummaries,
    drafts: Object.fromEntries(OUTBOUND_CHANNELS.map((c) => [c, draftOf(c)])),
    setDraft: (c, value) => {
      patch(setDrafts, c, value);
      if (saveStates[c]?.note) patch(setSaveStates, c, { saving: false, note: null });
    },
    saveStates,
    hasUnsaved,
    commit,
    testStates,
    sendTest,
    receiptDrafts,
    setReceiptDraft: (c, value) => patch(setReceiptDrafts, c, receiptCodeDraft(value)),
    verifyStates,
    verifyReceipt,
    secrets,
    secretDrafts,
    setSecretDraft: (name, value) => {
      patch(setSecretDrafts, name, value);
      if (secretStates[name]?.note) patch(setSecretStates, name, { busy: false, note: null });
    },
    secretStates,
    saveSecret,
    clearSecret,
    telegramDetect,
    detectTelegramChatId,
    applyTelegramCandidate,
    toggleMaster: () => void actions.toggleMaster(),
    toggleContent: (key) => void actions.toggleContent(key),
    toggleInApp: () => void actions.toggleInApp(),
    toggleRoute: (channel, category) => void actions.toggleRoute(channel, category),
    toggleEnabled: (channel) => void actions.toggleEnabled(channel),
    contentLabels: CONTENT_LABELS,
    previews,
    webhookSample: samplePushPayload("warning", appMode, prefs.content, context),
    previewEvent,
    setPreviewEvent,
    expanded,
    toggleExpanded: (key) => setExpanded((current) => ({ ...current, [key]: !current[key] })),
    expandAll,
    toggleExpandAll: () => setExpandAll((v) => !v),
    showAllActivity,
    toggleShowAllActivity: () => setShowAllActivity((v) => !v),
    autostart,
    setAutostart: async (enabled) => {
      const result = await writeAutostart(enabled);
      if (result) setAutostartState(result);
    },
    webPushChannel,
    webPushDetail: text(webPushChannel?.detail) || WEB_PUSH_NOT_SET_UP,
    webPushRoutes: Array.isArray(prefs.channels.web_push?.severities) ? prefs.channels.web_push.severities : [],
    ntfyServerUrl: text(ntfy?.server_url) || DEFAULT_NTFY_SERVER,
    webhookSigningConfigured: webhook?.signing_configured === true,
    dispatchError,
  };
}
