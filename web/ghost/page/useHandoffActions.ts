// The Ghost's hand-off workflow: Ask Current Thread for Handoff, Copy+Open,
// Open Target Chat, Open Monitored Thread, the page pin and App Health, run
// from the menu, the quick actions, the in-page keys and the shell's
// shortcut events. One hand-off run at a time: a new one aborts the last and
// its late phases are dropped. Nothing is ever sent to a chat.
import { apiClient, fetchDoctorStatus } from "../../runtime/api/index";
import { type JsonObject as Json, objectOrNull } from "../../runtime/json";
import { useEffect, useRef, useState } from "preact/hooks";
import {
  API_BASE,
  changePagePin,
  copyText,
  copyTextWhenReady,
  loadRuntimeDoctorContext,
  onGhostAskCurrentThread,
  onGhostCopyOpenPaste,
  onGhostTogglePagePin,
  openExternalUrl,
  readClipboardText,
  readSystemClipboardText,
  releaseListener,
  SERVICE,
} from "../../runtime/index";
import {
  activeHandoffProfile,
  askHandoffFeedback,
  buildDoctorSnapshot,
  doctorSnapshotCompactLine,
  doctorSnapshotText,
  doctorStatusError,
  normalizeApiBase,
  frontendIdentity,
  handoffRequestText,
  newHandoffNonce,
  pasteTargetUrl,
  placeholderDoctorContext,
  resolveMonitoredThreadRoute,
  resolveOpenTarget,
  runAskHandoff,
  sha256Hex,
  type AskHandoffPhase,
  type HandoffContext,
  type HandoffProfileStore,
  type RuntimeDoctorContext,
} from "../../modules/vexa-doctor-snapshot/index";
import { appHealthRows, type AppHealthRow } from "../../modules/ghost-surface-state/index";
import type { FeedbackTone } from "./useFeedback";

export const KEY_GUARD_MS = 450;
export const INSERTED_MARKER_MS = 2_700_000;
export const PIN_OVERRIDE_MS = 8000;
// On Linux the in-page keys are the shell's global ones: Ctrl+Shift+C and V
// are the desktop's copy, paste and inspector keys.
export const HOTKEYS = { ask: "Alt+Shift+C", copyOpen: "Alt+Shift+V", pin: "Alt+Shift+P" } as const;

type Action = "ask" | "copyOpen" | "pin";
const KEY_ACTIONS: Record<string, Action> = { KeyC: "ask", c: "ask", KeyV: "copyOpen", v: "copyOpen", KeyP: "pin", p: "pin" };

// The action a key press asks for: Alt+Shift with the letter, no Ctrl or
// Meta, not a repeat.
export function keyAction(e: Pick<KeyboardEvent, "shiftKey" | "altKey" | "ctrlKey" | "metaKey" | "repeat" | "code" | "key">): Action | null {
  if (!e.shiftKey || e.repeat || e.metaKey || !e.altKey || e.ctrlKey) return null;
  return KEY_ACTIONS[e.code] ?? KEY_ACTIONS[e.key.toLowerCase()] ?? null;
}

const trimmed = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

export interface HandoffActionInputs {
  appMode: string;
  store: HandoffProfileStore;
  context: HandoffContext;
  tracking: { state: string; pinned: boolean; page: Json | null };
  showFeedback: (message: string, tone?: FeedbackTone, durationMs?: number, detail?: string, kind?: string) => void;
  closeMenu: () => void;
  refresh: () => Promise<void>;
  onPinSnapshot: (gauge: Json) => void;
  onPinned: () => void;
}

export interface HealthCopyStatus {
  ok: boolean;
  line: string;
}

async function openUrl(url: string): Promise<boolean> {
  try {
    if ((await openExternalUrl(url)) === true) return true;
  } catch {
    // The shell could not open it: a browser window instead.
  }
  const opened = window.open(url, "_blank");
  if (!opened) return false;
  opened.opener = null;
  return true;
}

export function useHandoffActions(inputs: HandoffActionInputs) {
  const latest = useRef(inputs);
  latest.current = inputs;
  const run = useRef(0);
  const abort = useRef<AbortController | null>(null);
  const localUntil = useRef(0);
  const inserted = useRef<{ pageId: string; at: number } | null>(null);
  const pinBusy = useRef(false);
  const lastKey = useRef<Record<Action, number>>({ ask: 0, copyOpen: 0, pin: 0 });
  const [quickOpen, setQuickOpen] = useState(false);
  const [lastKind, setLastKind] = useState("");
  const [lastMessage, setLastMessage] = useState<{ message: string; detail: string } | null>(null);
  const [healthRows, setHealthRows] = useState<AppHealthRow[] | null>(null);
  const [healthCopied, setHealthCopied] = useState(false);
  const [healthStatus, setHealthStatus] = useState<HealthCopyStatus | null>(null);
  const healthTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const openTarget = resolveOpenTarget({ page: inputs.tracking.page, contextReadout: inputs.context.contextReadout });
  const route = resolveMonitoredThreadRoute({ page: inputs.tracking.page });
  const profile = activeHandoffProfile(inputs.store);
  const pageId = trimmed(objectOrNull(inputs.context.pressure)?.page_id);

  const showLocal = (message: string, tone: FeedbackTone, ms: number, detail = "", kind = "") => {
    localUntil.current = Date.now() + ms;
    setLastKind(kind);
    setLastMessage({ message, detail });
    latest.current.showFeedback(message, tone, ms, detail, kind);
  };
  const relay = (flow: "ask" | "copy_open", project: boolean, phase: AskHandoffPhase) => {
    if (!phase.done && Date.now() < localUntil.current) return;
    const f = askHandoffFeedback(phase, { profileName: activeHandoffProfile(latest.current.store).name, flow, project });
    setLastKind(f.kind);
    setLastMessage({ message: f.message, detail: f.detail });
    latest.current.showFeedback(f.message, f.tone, f.durationMs, f.detail, f.kind);
  };
  const newRun = () => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    const id = ++run.current;
    return { id, signal: controller.signal, isCurrent: () => run.current === id && !controller.signal.aborted };
  };
  useEffect(
    () => () => {
      abort.current?.abort();
      run.current++;
      if (healthTimer.current !== null) clearTimeout(healthTimer.current);
    },
    [],
  );

  const ask = async () => {
    const now = latest.current;
    now.closeMenu();
    const r = newRun();
    localUntil.current = 0;
    const request = handoffRequestText(now.context, { profile: activeHandoffProfile(now.store) });
    const copied = await copyText(request);
    if (!r.isCurrent()) return;
    const show = (phase: AskHandoffPhase) => relay("ask", false, phase);
    if (!copied) return show({ phase: "copy_failed", done: true, reason: "" });
    const target = trimmed(objectOrNull(now.context.pressure)?.page_id);
    if (target === "") return show({ phase: "manual", done: true, reason: "no_active_page" });
    show({ phase: "copied", done: false, reason: "" });
    const final = await runAskHandoff({
      apiBase: API_BASE,
      text: request,
      pageId: target,
      nonce: newHandoffNonce(),
      isCurrent: r.isCurrent,
      signal: r.signal,
      onPhase: show,
    });
    if (final?.phase === "inserted") inserted.current = { pageId: target, at: Date.now() };
  };

  const copyOpen = async () => {
    latest.current.closeMenu();
    const t = resolveOpenTarget({ page: latest.current.tracking.page, contextReadout: latest.current.context.contextReadout });
    if (!t.supported || !t.can_open) return showLocal("OPEN UNSUPPORTED · CLIPBOARD KEPT", "warning", 2800);
    const project = t.same_project_new_chat;
    const nonce = newHandoffNonce();
    const pasteUrl = pasteTargetUrl(t, nonce);
    showLocal(project ? "OPENING PROJECT CHAT" : "OPENING NEW CHAT", "accent", 1200);
    const opened = () => {
      setQuickOpen(false);
      inserted.current = null;
    };
    if (pasteUrl === "") {
      if (await openUrl(t.open_url)) {
        opened();
        showLocal(project ? "PROJECT CHAT OPEN" : "NEW CHAT OPEN", "ok", 3200, "Clipboard kept · paste it yourself");
      } else showLocal("OPEN FAILED · CLIPBOARD KEPT", "critical", 2800);
      return;
    }
    const r = newRun();
    // The run's own announcements follow the local "opening" notice; one
    // arriving inside that notice's hold would otherwise be dropped.
    localUntil.current = 0;
    let clipboard = "";
    try {
      clipboard = (await readSystemClipboardText()) ?? "";
    } catch {
      clipboard = "";
    }
    if (clipboard === "") clipboard = await readClipboardText();
    const digest = await sha256Hex(clipboard);
    if (!r.isCurrent()) return;
    await runAskHandoff({
      apiBase: API_BASE,
      nonce,
      isCurrent: r.isCurrent,
      signal: r.signal,
      registration: { target: "paste", url: t.target?.url ?? t.open_url, ...(digest !== "" ? { payload_sha256: digest } : {}) },
      afterRegistered: async () => {
        const ok = await openUrl(pasteUrl);
        if (ok) opened();
        return ok;
      },
      onPhase: (phase) => relay("copy_open", project, phase),
    });
  };

  const openTargetChat = async () => {
    latest.current.closeMenu();
    const t = resolveOpenTarget({ page: latest.current.tracking.page, contextReadout: latest.current.context.contextReadout });
    if (!t.supported || !t.can_open) return showLocal("OPEN UNSUPPORTED", "warning", 1800);
    showLocal(t.same_project_new_chat ? "OPENING SAME-PROJECT THREAD" : "OPENING TARGET CHAT", "accent", 1200);
    if (await openUrl(t.open_url)) showLocal("CHAT OPENED · CLIPBOARD KEPT", "ok", 1800);
    else showLocal("OPEN FAILED", "critical", 1800);
  };

  const openMonitoredThread = async () => {
    latest.current.closeMenu();
    const r = resolveMonitoredThreadRoute({ page: latest.current.tracking.page });
    if (!r.available) return showLocal("NO GROUNDED THREAD ROUTE", "warning", 1800);
    showLocal("OPENING MONITORED THREAD", "accent", 1200);
    if (await openUrl(r.open_url)) showLocal("MONITORED THREAD OPENED", "ok", 1800);
    else showLocal("OPEN FAILED", "critical", 1800);
  };

  const togglePin = async () => {
    if (pinBusy.current) return;
    const now = latest.current;
    const pinned = now.tracking.pinned;
    if (!pinned && now.tracking.state !== "SELECTED" && now.tracking.state !== "PERSISTED")
      return showLocal("PIN UNAVAILABLE · SELECT ONE PAGE", "warning", 1400);
    pinBusy.current = true;
    try {
      const answer = await changePagePin(SERVICE, {
        mode: now.appMode,
        action: pinned ? "unpin" : "pin_current",
        page_id: trimmed(now.tracking.page?.selected_page_id) || null,
      });
      if (!answer.ok && answer.status === 0) throw new Error(answer.error ?? "");
      const body = objectOrNull(answer.ok ? answer.value : answer.body);
      if (!answer.ok) throw new Error(trimmed(body?.detail) || `pin request failed: ${answer.status}`);
      const gauge = objectOrNull(body?.context_gauge);
      if (gauge && now.appMode === "live") now.onPinSnapshot(gauge);
      await now.refresh();
      showLocal(pinned ? "PAGE UNPINNED" : "PAGE PINNED", "ok", 1400);
      now.onPinned();
      now.closeMenu();
    } catch (e) {
      const message = e instanceof Error ? e.message : "";
      showLocal(pinned ? "UNPIN FAILED" : message.includes("no selectable") ? "PIN UNAVAILABLE · NO ELIGIBLE PAGE" : "PIN FAILED", "warning", 2200);
    } finally {
      pinBusy.current = false;
    }
  };

  const showHealthStatus = (status: HealthCopyStatus, ms: number) => {
    if (healthTimer.current !== null) clearTimeout(healthTimer.current);
    setHealthStatus(status);
    healthTimer.current = setTimeout(() => setHealthStatus(null), ms);
  };

  const appHealth = async () => {
    const now = latest.current;
    now.closeMenu();
    // The copy starts inside the click; the text follows once the snapshot is built.
    let deliver: (text: string) => void = () => {};
    let withhold: (error: Error) => void = () => {};
    const text = new Promise<string>((resolve, reject) => {
      deliver = resolve;
      withhold = reject;
    });
    const copying = copyTextWhenReady(text);
    try {
      let runtime: RuntimeDoctorContext;
      try {
        runtime = ((await loadRuntimeDoctorContext()) as RuntimeDoctorContext | null) ?? placeholderDoctorContext(API_BASE);
      } catch {
        runtime = placeholderDoctorContext(API_BASE);
      }
      const status = await fetchDoctorStatus(apiClient(normalizeApiBase(trimmed(runtime.apiBase) || API_BASE)), { mode: now.appMode, nowMs: Date.now() });
      const snapshot = buildDoctorSnapshot({
        status: status.payload,
        statusReachable: status.statusCode !== null,
        statusParsed: objectOrNull(status.payload) !== null && status.parseError === "",
        statusError: doctorStatusError(status),
        request: status.request,
        preflight: objectOrNull(runtime.preflight) ?? {},
        backendPort: objectOrNull(runtime.backendPort) ?? {},
        repo: objectOrNull(runtime.repo) ?? {},
        runtime: { apiBase: trimmed(runtime.apiBase) || API_BASE, apiBaseSource: trimmed(runtime.apiBaseSource) || "browser_api_base" },
        frontendIdentity: { ...frontendIdentity({ source: "ghost_surface_frontend_identity" }), required: true },
        capturedAtMs: Date.now(),
      });
      deliver(doctorSnapshotText(snapshot));
      const copied = await copying;
      if (copied) showHealthStatus({ ok: true, line: doctorSnapshotCompactLine(snapshot) }, 1500);
      else showHealthStatus({ ok: false, line: "" }, 1800);
      setHealthCopied(copied);
      setHealthRows(appHealthRows(snapshot));
    } catch {
      withhold(new Error("no snapshot"));
      await copying;
      showHealthStatus({ ok: false, line: "" }, 1800);
    }
  };

  const actions = { ask, copyOpen, pin: togglePin };
  const guarded = (action: Action) => {
    const t = Date.now();
    if (t - lastKey.current[action] < KEY_GUARD_MS) return;
    lastKey.current[action] = t;
    void actionsRef.current[action]();
  };
  const actionsRef = useRef(actions);
  actionsRef.current = actions;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = keyAction(event);
      if (!action) return;
      event.preventDefault();
      guarded(action);
    };
    window.addEventListener("keydown", onKey);
    const listeners = [
      onGhostAskCurrentThread(() => guarded("ask")),
      onGhostCopyOpenPaste(() => guarded("copyOpen")),
      onGhostTogglePagePin(() => guarded("pin")),
    ];
    return () => {
      window.removeEventListener("keydown", onKey);
      for (const l of listeners) void releaseListener(l);
    };
  }, []);

  const insertedFresh = inserted.current !== null && inserted.current.pageId === pageId && Date.now() - inserted.current.at < INSERTED_MARKER_MS;
  return {
    profile,
    openTarget,
    route,
    quickOpen,
    setQuickOpen,
    lastKind,
    lastMessage,
    healthRows,
    healthCopied,
    closeHealth: () => setHealthRows(null),
    healthStatus,
    suggested: insertedFresh ? ("copyOpen" as const) : null,
    ask,
    copyOpen,
    openTargetChat,
    openMonitoredThread,
    togglePin,
    appHealth,
  };
}
