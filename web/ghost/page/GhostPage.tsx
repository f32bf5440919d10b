// The Ghost window: a small floating readout of up to five data lines, a
// one-ring gauge and a header, configured from its right-click menu.
import { objectOrNull } from "../../runtime/json";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { hideGhostWindow, setWindowLogicalSize, startWindowDrag, useAppMode } from "../../runtime/index";
import { resolveProjectScopeView, useCockpitDisplayPrefs, useCockpitProjectScope } from "../../modules/useCockpitProjectScope/index";
import { AgentTrackerStrip } from "../../modules/AgentTrackerStrip/index";
import {
  ghostScopeBadge,
  handoffProfileChips,
  resolveActiveProjectIdentity,
  resolveGhostScope,
  setActiveHandoffProfile,
} from "../../modules/vexa-doctor-snapshot/index";
import {
  BALANCED_LINES,
  applyGhostPreset,
  buildContextProofSnapshot,
  buildGhostView,
  contextProofCompactLine,
  handoffProfileOf,
  isPinnedSnapshotCurrent,
  nextGaugeMode,
  nextGhostPreset,
  presetAriaLabel,
  presetTitle,
  readinessRank,
  shouldQuietGhost,
  syncDotColor,
  toggleGhostLine,
  ghostWindowSize,
  trackingDisplay,
  type GhostPrefsState,
  type LineKind,
} from "../../modules/ghost-surface-state/index";
import { AgentQuotaRows } from "./AgentQuotaRows";
import { COMPACT, STANDARD } from "./density";
import { GhostGauge, GHOST_KEYFRAMES } from "./GhostGauge";
import { GhostLinesView } from "./GhostLinesView";
import { GhostMenu, type MenuProject } from "./GhostMenu";
import { GhostQuickActions } from "./GhostQuickActions";
import { useDocumentVisible } from "./useDocumentVisible";
import { FEEDBACK_COLORS, useFeedback } from "./useFeedback";
import { useGhostData } from "./useGhostData";
import { useGhostMemories } from "./useGhostMemories";
import { useGhostMotion } from "./useGhostMotion";
import { useGhostPrefs } from "./useGhostPrefs";
import { HOTKEYS, PIN_OVERRIDE_MS, useHandoffActions } from "./useHandoffActions";
import { useHandoffTemplates } from "./useHandoffTemplates";
import { useSourceEvidence } from "./useSourceEvidence";

type Json = Record<string, unknown>;

export const CONTEXT_EXPAND_MS = 4000;
export const ESCALATION_MS = 1800;
export const BURST_MS = 1600;
const DRAG_THRESHOLD_PX = 3;
const HEALTH_COLORS = { ok: "#6EE7B7", warning: "#FCD34D", critical: "#F87171", muted: "#94A3B8" } as const;

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

// A press on these keeps to itself: no window drag.
function pressKeepsToItself(target: EventTarget | null): boolean {
  for (let node = target instanceof Element ? target : null; node; node = node.parentElement) {
    if (node.getAttribute("data-no-drag") === "true") return true;
  }
  return false;
}

// A flag that holds for `ms` after each trigger.
function useTimedFlag(ms: number): [boolean, () => void] {
  const [on, setOn] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const trigger = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    setOn(true);
    timer.current = setTimeout(() => {
      timer.current = null;
      setOn(false);
    }, ms);
  }, [ms]);
  return [on, trigger];
}

// The pressure as the status reports it (snake case), for proofs.
function proofPressure(p: Json | null): Json | null {
  if (!p) return null;
  return {
    ...p,
    observed_fill_ratio: p.observed_fill_ratio ?? p.observedFillRatio ?? null,
    conversation_id: p.conversation_id ?? p.conversationId ?? null,
    turn_count: p.turn_count ?? p.turnCount ?? null,
    updated_at: p.updated_at ?? p.updatedAt ?? null,
    context_limit: p.context_limit ?? p.contextLimit ?? null,
    estimated_tokens: p.estimated_tokens ?? p.estimatedTokens ?? null,
    cumulative_estimated_tokens: p.cumulative_estimated_tokens ?? p.cumulativeEstimatedTokens ?? null,
  };
}

export function GhostPage() {
  const { appMode, modeMeta, liveTelemetryEnabled } = useAppMode();
  const live = appMode === "live";
  const visible = useDocumentVisible();
  const { prefs: display, updatePref } = useCockpitDisplayPrefs();
  const { loaded, prefs, update } = useGhostPrefs(appMode);
  const { data: rawData, refresh } = useGhostData(appMode, visible, null);
  const nowMs = Date.now();
  const memories = useGhostMemories(rawData, appMode, nowMs);
  // A pin's answer stands in for the live gauge until the next poll after it.
  const [pinOverride, setPinOverride] = useState<{ snapshot: Json; atMs: number; expiresAtMs: number } | null>(null);
  const data =
    live && isPinnedSnapshotCurrent(pinOverride, rawData.contextGaugeFetch, nowMs) && pinOverride
      ? { ...memories.data, contextGauge: pinOverride.snapshot }
      : memories.data;
  const projects = objectOrNull(data.projects) ?? {};
  const { scope: cockpitScope } = useCockpitProjectScope(appMode, projects);
  const { feedback, showFeedback } = useFeedback();
  const [menuOpen, setMenuOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const [contextExpanded, expandContext] = useTimedFlag(CONTEXT_EXPAND_MS);
  const [escalated, escalate] = useTimedFlag(ESCALATION_MS);
  const [gaugePulse, pulseGauge] = useTimedFlag(ESCALATION_MS);
  const [burst, setBurst] = useState(0);
  const [trackerRows, setTrackerRows] = useState(0);
  const motion = useGhostMotion(prefs.ornamentalMotion, visible);
  const density = prefs.compactGhost ? COMPACT : STANDARD;

  // Scope: the page's own project identity (AUTO), the Ghost's choice and
  // the cockpit's, against this mode's projects.
  const monitoredPage = objectOrNull(objectOrNull(data.contextGauge)?.monitored_page);
  const autoIdentity = resolveActiveProjectIdentity({ projects, monitoredPage });
  const autoMatched = autoIdentity.source === "configured_project_mapping" ? autoIdentity.label : "";
  const scope = resolveGhostScope({
    appMode,
    ghostScope: prefs.scope,
    ghostProjectMode: prefs.projectScopeMode,
    ghostProjectName: prefs.projectName,
    projects,
    autoMatchedProjectName: autoMatched,
  });
  const activeProject = resolveActiveProjectIdentity({
    projects,
    monitoredPage,
    ghostProjectName: scope.kind === "project" && prefs.projectScopeMode === "manual" ? prefs.projectName : null,
    cockpitProjectName: cockpitScope.mode === "project" ? cockpitScope.projectName : null,
  });
  const badge = ghostScopeBadge(scope, { activeProject, autoMatchReason: autoIdentity.reason });
  const projectView = resolveProjectScopeView(
    projects,
    scope.kind === "project" ? { mode: "project", projectName: scope.effectiveProjectName } : { mode: "all" },
    appMode,
  );
  const listKey = prefs.scope === "project" ? "projectLines" : "overviewLines";
  const lineList = prefs[listKey];

  const view = buildGhostView({
    data,
    appMode,
    scope,
    projectView,
    preset: prefs.preset,
    lines: lineList,
    gaugeMode: prefs.gaugeMode,
    profile: prefs.handoffThresholdProfile,
    pressureMemory: memories.pressureMemory,
    contextFloor: memories.floor,
    groundedModel: memories.groundedModel,
    contextExpanded,
    displayPrefs: display,
    nowMs,
  });
  const visual = view.visual;
  const tracking = view.tracking;

  // The hand-off workflow.
  const templates = useHandoffTemplates(live ? text(objectOrNull(data.settings)?.ghost_handoff_prompt_template) : "");
  const pressure = objectOrNull(data.frontierContextPressure);
  const handoff = useHandoffActions({
    appMode,
    store: templates.store,
    context: {
      activeProject,
      contextReadout: { ...tracking, page: tracking.page },
      visuals: visual as unknown as Json,
      modelReadout: { label: view.modelLine.modelText, model: pressure?.model, provider: pressure?.provider, source: pressure?.model_readout_source },
      pressure,
      mode: appMode,
    },
    tracking: { state: tracking.state, pinned: tracking.pinned, page: tracking.page },
    showFeedback,
    closeMenu: () => setMenuOpen(false),
    refresh,
    onPinSnapshot: (snapshot) => setPinOverride({ snapshot, atMs: Date.now(), expiresAtMs: Date.now() + PIN_OVERRIDE_MS }),
    onPinned: () => expandContext(),
  });
  const pinEligible = tracking.pinned || tracking.state === "SELECTED" || tracking.state === "PERSISTED";
  const suggested = handoff.suggested ?? (visual.readiness_band === "HANDOFF_NOW" ? "handoff" : null);
  const quickOpen = handoff.quickOpen;
  const setQuickOpen = handoff.setQuickOpen;
  const healthRows = handoff.healthRows;
  const chooseChip = (id: string) => templates.change((s) => setActiveHandoffProfile(s, id)).persisted;

  // The quick actions close on an app-mode change and when the observed page
  // or conversation changes.
  const observedKey = [appMode, text(pressure?.page_id), text(pressure?.conversation_id)].join("|");
  useEffect(() => setQuickOpen(false), [observedKey]);
  useEffect(() => {
    if (!quickOpen && !healthRows) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      setQuickOpen(false);
      handoff.closeHealth();
    };
    const onPress = (event: MouseEvent) => {
      const inside = event.target instanceof Element && event.target.closest("[data-ghost-quick-actions], [data-quick-toggle]");
      if (!inside) setQuickOpen(false);
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [quickOpen, healthRows]);
  useEffect(() => memories.observe(view), [rawData]);

  // The CONTEXT line expands for a while after the monitored page changes.
  const page = tracking.page;
  const pageKey = page
    ? [page.provider, tracking.state, tracking.posture, page.selected_page_id, page.url_host, page.url_path_head, page.title_trunc].map(text).join("|")
    : "";
  const lastPageKey = useRef("");
  useEffect(() => {
    if (pageKey === "") return;
    if (lastPageKey.current !== "" && lastPageKey.current !== pageKey) expandContext();
    lastPageKey.current = pageKey;
  }, [pageKey]);

  // Escalation: a rise to WATCH or above glows the CONTEXT value; a rise to
  // HANDOFF NOW also pulses the gauge.
  const rank = readinessRank(visual.readiness_band);
  const lastRank = useRef(0);
  useEffect(() => {
    if (rank >= 2 && rank > lastRank.current) {
      escalate();
      if (rank === 4) pulseGauge();
    }
    lastRank.current = rank;
  }, [rank]);

  // Over the published window: one burst per thread per page lifetime.
  const burstKey = visual.over_limit ? [appMode, text(page?.provider), text(page?.conversation_id) || text(page?.url_path_head)].join("|") : "";
  const burstsSeen = useRef(new Set<string>());
  useEffect(() => {
    if (burstKey === "" || burstsSeen.current.has(burstKey)) return undefined;
    burstsSeen.current.add(burstKey);
    setBurst((n) => n + 1);
    const timer = setTimeout(() => setBurst(0), BURST_MS);
    return () => clearTimeout(timer);
  }, [burstKey]);

  // The window's size follows compactness and the agent tracker module.
  const trackerShown = display.showAgentTrackerGhost && prefs.preset !== "agent";
  useEffect(() => {
    if (!loaded) return;
    const size = ghostWindowSize({ compact: prefs.compactGhost, trackerShown, trackerRows: trackerShown ? trackerRows : 0 });
    setWindowLogicalSize(size.width, size.height).catch((error) => console.warn("Ghost window resize failed:", error));
  }, [loaded, prefs.compactGhost, trackerShown, trackerRows]);

  // A press outside the open menu closes it; a right press toggles through
  // the context menu event instead.
  useEffect(() => {
    if (!menuOpen) return undefined;
    const close = (event: MouseEvent) => {
      if (event.button !== 2) setMenuOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menuOpen]);

  const currentPage = {
    provider: page?.provider,
    url_host: page?.url_host,
    conversation_id: page?.conversation_id,
    url_path_head: page?.url_path_head,
  };
  const evidence = useSourceEvidence(currentPage, showFeedback);

  const applyPreset = (preset: unknown) => {
    const manualProject = prefs.scope === "project" && prefs.projectScopeMode === "manual" && !!prefs.projectName;
    const result = applyGhostPreset({ preset, currentGaugeMode: prefs.gaugeMode, preserveProjectScope: manualProject });
    const change: Partial<GhostPrefsState> = { preset: result.preset, scope: result.scope, gaugeMode: result.gaugeMode };
    if (result.lines) change[result.scope === "project" ? "projectLines" : "overviewLines"] = [...result.lines];
    update(change);
  };

  const proofSnapshot = () =>
    buildContextProofSnapshot({
      status: { context_gauge: data.contextGauge, frontier: { context_pressure: proofPressure(objectOrNull(data.frontierContextPressure)) } },
      derived: {
        operational: view.operational,
        visuals: visual,
        contextReadout: { ...tracking, display: trackingDisplay(tracking) },
      },
      request: (objectOrNull(objectOrNull(data.contextGaugeFetch)?.request) as never) ?? {
        mode: appMode,
        endpoint: "/background/status",
        query: { mode: appMode, _vexa_ctx_ts: "present" },
        headers: { "X-Vexa-Mode": appMode, "Cache-Control": "no-cache", Pragma: "no-cache" },
        cache: "no-store",
      },
      sourceEvidence: evidence.attached,
      sourceEvidenceDiagnostics: evidence.diagnostics,
    });

  const copyProof = async () => {
    const snapshot = proofSnapshot();
    await evidence.copyProof(snapshot);
  };

  // The toast: action feedback (not while the menu is open), else the proof
  // copy status.
  const proof = evidence.proofStatus;
  const health = handoff.healthStatus;
  const toast =
    feedback && !menuOpen
      ? { message: feedback.message, detail: feedback.detail, color: FEEDBACK_COLORS[feedback.tone] }
      : health
        ? {
            message: health.ok ? "APP HEALTH SNAPSHOT COPIED" : "COPY FAILED",
            detail: health.line,
            color: health.ok ? FEEDBACK_COLORS.ok : FEEDBACK_COLORS.critical,
          }
        : proof
          ? {
              message: proof.ok ? "CONTEXT PROOF SNAPSHOT COPIED" : "COPY FAILED",
              detail: proof.ok ? proof.line : "",
              color: proof.ok ? FEEDBACK_COLORS.ok : FEEDBACK_COLORS.critical,
            }
          : null;

  const quiet = shouldQuietGhost({
    quietMode: prefs.quietGhost,
    hovered,
    menuOpen,
    quickActionsOpen: quickOpen,
    healthViewOpen: healthRows !== null,
    riskState: visual.readiness_band,
    riskEscalated: escalated,
    feedbackVisible: toast !== null,
  });

  const profile = handoffProfileOf(prefs.handoffThresholdProfile);
  const dot = syncDotColor({ liveTelemetry: liveTelemetryEnabled, isLive: data.isLive === true, lastSyncMs: Number(data.lastSyncMs) || 0, nowMs });
  const badgeColor = badge.tone === "known" ? "#93C5FD" : activeProject.state === "unknown" ? "#FCD34D" : "#64748B";
  const menuProjects: MenuProject[] = projectView.options.map((o) => ({ name: o.name, color: o.color }));

  // Press and move drags the window; a press and release stays a click.
  const press = useRef<{ x: number; y: number; dragging: boolean } | null>(null);
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || menuOpen || pressKeepsToItself(event.target)) return;
    press.current = { x: event.screenX, y: event.screenY, dragging: false };
  };
  const onMouseMove = (event: MouseEvent) => {
    const p = press.current;
    if (!p || p.dragging || (event.buttons & 1) === 0) return;
    if (Math.abs(event.screenX - p.x) + Math.abs(event.screenY - p.y) < DRAG_THRESHOLD_PX) return;
    p.dragging = true;
    startWindowDrag().catch((error) => console.warn("Ghost drag could not start:", error));
  };

  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the whole readout is the window's drag handle and context-menu target
    <div
      data-ghost-page="true"
      data-app-mode={appMode}
      data-ghost-motion={motion.motion ? "on" : "off"}
      data-ghost-motion-source={motion.source}
      data-ghost-compact={String(prefs.compactGhost)}
      data-ghost-preset={prefs.preset}
      data-ghost-quiet={String(quiet)}
      data-ghost-readiness={visual.readiness_band}
      data-prefs-loaded={String(loaded)}
      onMouseDown={onMouseDown}
      onMouseMove={onMouseMove}
      onMouseUp={() => (press.current = null)}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
      onContextMenu={(event) => {
        event.preventDefault();
        setQuickOpen(false);
        setMenuOpen((open) => !open);
      }}
      style={{
        position: "relative",
        width: "100%",
        height: "100%",
        padding: density.padding,
        display: "flex",
        flexDirection: "column",
        gap: `${density.headerGap}px`,
        color: "#CBD5E1",
        userSelect: "none",
        background: "transparent",
        opacity: quiet ? 0.16 : 1,
        transition: motion.animate ? "opacity 700ms ease" : "none",
        overflow: "hidden",
      }}
    >
      <style>{GHOST_KEYFRAMES}</style>
      <header
        data-ghost-header="true"
        style={{
          display: "flex",
          alignItems: "center",
          gap: "5px",
          minWidth: 0,
          fontSize: `${density.labelSize}px`,
          letterSpacing: "0.04em",
          whiteSpace: "nowrap",
        }}
      >
        <span
          data-sync-dot={dot}
          style={{
            width: "5px",
            height: "5px",
            borderRadius: "50%",
            background: dot,
            flex: "0 0 auto",
            opacity: motion.animate ? undefined : 0.85,
            animation: motion.animate ? "ghost-dot 2000ms ease-in-out infinite" : undefined,
          }}
        />
        <span data-mode-label="true" style={{ color: modeMeta.dot, flex: "0 0 auto" }}>
          {modeMeta.label}
        </span>
        <span
          data-scope-badge={badge.name}
          title={badge.title}
          style={{ color: badgeColor, maxWidth: "132px", overflow: "hidden", textOverflow: "ellipsis", whiteSpace: "nowrap" }}
        >
          {`${badge.token} · ${badge.name}`}
        </span>
        {prefs.showProfileBadge ? (
          <span
            data-profile-badge={profile.token}
            title={`${profile.label}: ${profile.detail} Change or hide it in the right-click menu.`}
            style={{ color: "#64748B", flex: "0 0 auto" }}
          >
            {profile.token}
          </span>
        ) : null}
        <span style={{ flex: "1 1 auto" }} />
        <GhostGauge
          reading={view.gauge}
          geometry={density.gauge}
          animate={motion.animate}
          burst={burst}
          pulse={gaugePulse}
          onCycle={() => update({ gaugeMode: nextGaugeMode(prefs.gaugeMode) })}
        />
        <button
          type="button"
          data-quick-toggle="true"
          data-no-drag="true"
          aria-expanded={quickOpen}
          title="Toggle Ghost quick actions"
          onMouseDown={(e) => e.stopPropagation()}
          onClick={() => {
            setMenuOpen(false);
            setQuickOpen(!quickOpen);
          }}
          style={{
            flex: "0 0 auto",
            background: "transparent",
            border: "none",
            padding: "0 2px",
            fontSize: `${density.labelSize + 2}px`,
            fontFamily: "inherit",
            cursor: "pointer",
            color: visual.handoff_arrow_visible ? FEEDBACK_COLORS[visual.semantic_tone === "critical" ? "critical" : "warning"] : "#94A3B8",
          }}
        >
          ↗
        </button>
      </header>
      {quickOpen ? (
        <GhostQuickActions
          compact={prefs.compactGhost}
          suggested={suggested}
          profileName={handoff.profile.name}
          openTarget={handoff.openTarget}
          pinned={tracking.pinned}
          pinEligible={pinEligible}
          chips={handoffProfileChips(templates.store)}
          onCopyOpen={() => void handoff.copyOpen()}
          onHandoff={() => void handoff.ask()}
          onNew={() => void handoff.openTargetChat()}
          onPin={() => void handoff.togglePin()}
          onChooseChip={chooseChip}
        />
      ) : null}
      {toast ? (
        <div
          data-ghost-toast="true"
          role="status"
          aria-live="polite"
          style={{
            position: "absolute",
            top: "30px",
            right: "8px",
            maxWidth: "80%",
            textAlign: "right",
            fontSize: "8px",
            letterSpacing: "0.08em",
            color: toast.color,
            zIndex: 10,
          }}
        >
          <div>{toast.message}</div>
          {toast.detail ? (
            <div style={{ color: "#94A3B8", display: "-webkit-box", WebkitLineClamp: 3, WebkitBoxOrient: "vertical", overflow: "hidden" }}>{toast.detail}</div>
          ) : null}
        </div>
      ) : null}
      {healthRows ? (
        // biome-ignore lint/a11y/useSemanticElements: a button holds phrasing content only, and the rows are blocks
        <div
          data-ghost-health="true"
          data-health-copied={String(handoff.healthCopied)}
          data-no-drag="true"
          role="button"
          tabIndex={0}
          onClick={handoff.closeHealth}
          onKeyDown={(event) => {
            if (event.key === "Enter" || event.key === " " || event.key === "Escape") {
              event.preventDefault();
              handoff.closeHealth();
            }
          }}
          style={{ flex: "1 1 auto", minHeight: 0, outline: "none", cursor: "pointer", fontSize: `${density.labelSize}px` }}
        >
          {healthRows.map((row) => (
            <div key={row.id} data-health-row={row.id} data-tone={row.tone} title={row.title} style={{ display: "flex", gap: "6px", whiteSpace: "nowrap" }}>
              <span style={{ color: "#64748B", width: "52px" }}>{row.label}</span>
              <span style={{ color: HEALTH_COLORS[row.tone], overflow: "hidden", textOverflow: "ellipsis" }}>{row.display}</span>
            </div>
          ))}
          <div style={{ color: "#64748B", marginTop: "3px", fontSize: "7px" }}>↩ CLICK TO RETURN TO GHOST</div>
        </div>
      ) : null}
      {/* biome-ignore lint/a11y/useSemanticElements: a button holds phrasing content only, and the lines are blocks */}
      <div
        hidden={healthRows !== null}
        data-ghost-lines="true"
        role="button"
        tabIndex={0}
        title={presetTitle(prefs.preset)}
        aria-label={presetAriaLabel(prefs.preset)}
        onClick={() => !press.current?.dragging && applyPreset(nextGhostPreset(prefs.preset))}
        onKeyDown={(event) => {
          if (event.key === "Enter" || event.key === " ") {
            event.preventDefault();
            applyPreset(nextGhostPreset(prefs.preset));
          }
        }}
        style={{ flex: "1 1 auto", minHeight: 0, outline: "none", cursor: "pointer" }}
      >
        {prefs.preset === "agent" ? (
          <AgentQuotaRows live={live} visible={visible} compact={prefs.compactGhost} />
        ) : (
          <GhostLinesView lines={view.lines} density={density} escalated={escalated} animate={motion.animate} />
        )}
      </div>
      {trackerShown ? (
        <div data-no-drag="true">
          <AgentTrackerStrip variant="ghost" compact={prefs.compactGhost} liveTelemetryEnabled={live} onExpandedCountChange={setTrackerRows} />
        </div>
      ) : null}
      {menuOpen ? (
        <GhostMenu
          workflow={{
            hotkey: HOTKEYS.ask,
            route: handoff.route,
            lastKind: handoff.lastKind,
            lastMessage: handoff.lastMessage,
            pinned: tracking.pinned,
            pinEligible,
            onCopyOpen: () => void handoff.copyOpen(),
            onAsk: () => void handoff.ask(),
            onOpenTarget: () => void handoff.openTargetChat(),
            onOpenThread: () => void handoff.openMonitoredThread(),
            onPin: () => void handoff.togglePin(),
            onAppHealth: () => void handoff.appHealth(),
          }}
          prefs={prefs}
          trackerOn={display.showAgentTrackerGhost}
          projects={menuProjects}
          autoMatchedName={autoMatched}
          activeLines={lineList}
          proofLine={contextProofCompactLine(proofSnapshot())}
          proofStatus={proof}
          evidence={evidence.attached}
          diagnostics={evidence.diagnostics}
          onPrefs={update}
          onPreset={applyPreset}
          onToggleLine={(kind: LineKind) => {
            const next = toggleGhostLine(lineList, kind);
            if (next.changed) update({ [listKey]: next.lines });
          }}
          onToggleTracker={() => updatePref("showAgentTrackerGhost", !display.showAgentTrackerGhost)}
          onCopyProof={() => void copyProof()}
          onAttach={() => void evidence.attach()}
          onClear={() => void evidence.clear()}
          onRestore={() => update({ preset: "balanced", [listKey]: [...BALANCED_LINES] })}
          onHide={() => {
            setMenuOpen(false);
            hideGhostWindow().catch((error) => console.warn("Ghost hide failed:", error));
          }}
        />
      ) : null}
    </div>
  );
}
