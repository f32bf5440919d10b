// The Ghost window: a small floating readout of up to five data lines, a
// one-ring gauge and a header, configured from its right-click menu.
import { type JsonObject as Json, objectOrNull } from "../../runtime/json";
import { useEffect, useState } from "preact/hooks";
import { hideGhostWindow, useAppMode } from "../../runtime/index";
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
  buildGhostView,
  contextProofCompactLine,
  isPinnedSnapshotCurrent,
  nextGhostPreset,
  presetAriaLabel,
  presetTitle,
  readinessRank,
  shouldQuietGhost,
  syncDotColor,
  toggleGhostLine,
  type GhostPrefsState,
  type LineKind,
} from "../../modules/ghost-surface-state/index";
import { AgentQuotaRows } from "./AgentQuotaRows";
import { COMPACT, STANDARD } from "./density";
import { ghostProofSnapshot } from "./ghost-proof";
import { GHOST_KEYFRAMES } from "./GhostGauge";
import { GhostHeader } from "./GhostHeader";
import { ghostHealthView } from "./GhostHealthView";
import { GhostLinesView } from "./GhostLinesView";
import { GhostMenu, type MenuProject } from "./GhostMenu";
import { GhostQuickActions } from "./GhostQuickActions";
import { ghostToast, toastView } from "./GhostToast";
import { useDocumentVisible } from "./useDocumentVisible";
import { useFeedback } from "./useFeedback";
import { CONTEXT_EXPAND_MS, useEscalation, useExpandOnPageChange, useOverLimitBurst } from "./useGhostAttention";
import { useGhostData } from "./useGhostData";
import { useQuickActionsDismissal, useMenuDismissal } from "./useGhostDismissals";
import { useGhostMemories } from "./useGhostMemories";
import { useGhostMotion } from "./useGhostMotion";
import { useGhostPrefs } from "./useGhostPrefs";
import { useGhostWindowSize, useWindowDrag } from "./useGhostWindow";
import { HOTKEYS, PIN_OVERRIDE_MS, useHandoffActions } from "./useHandoffActions";
import { useHandoffTemplates } from "./useHandoffTemplates";
import { useSourceEvidence } from "./useSourceEvidence";
import { useTimedFlag } from "./useTimedFlag";

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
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

  const observedKey = [appMode, text(pressure?.page_id), text(pressure?.conversation_id)].join("|");
  useQuickActionsDismissal(handoff, observedKey);
  useEffect(() => memories.observe(view), [rawData]);

  const page = tracking.page;
  const pageKey = page
    ? [page.provider, tracking.state, tracking.posture, page.selected_page_id, page.url_host, page.url_path_head, page.title_trunc].map(text).join("|")
    : "";
  useExpandOnPageChange(pageKey, expandContext);
  const [escalated, gaugePulse] = useEscalation(readinessRank(visual.readiness_band));
  // Over the published window: one burst per thread per page lifetime.
  const burstKey = visual.over_limit ? [appMode, text(page?.provider), text(page?.conversation_id) || text(page?.url_path_head)].join("|") : "";
  const burst = useOverLimitBurst(burstKey);

  const trackerShown = display.showAgentTrackerGhost && prefs.preset !== "agent";
  useGhostWindowSize(loaded, prefs.compactGhost, trackerShown, trackerRows);
  useMenuDismissal(menuOpen, setMenuOpen);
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

  const proofSnapshot = () => ghostProofSnapshot(data, view, appMode, evidence);

  const copyProof = async () => {
    const snapshot = proofSnapshot();
    await evidence.copyProof(snapshot);
  };

  const proof = evidence.proofStatus;
  const toast = ghostToast(feedback, menuOpen, handoff.healthStatus, proof);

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

  const dot = syncDotColor({ liveTelemetry: liveTelemetryEnabled, isLive: data.isLive === true, lastSyncMs: Number(data.lastSyncMs) || 0, nowMs });
  const badgeColor = badge.tone === "known" ? "#93C5FD" : activeProject.state === "unknown" ? "#FCD34D" : "#64748B";
  const menuProjects: MenuProject[] = projectView.options.map((o) => ({ name: o.name, color: o.color }));

  const [press, onMouseDown, onMouseMove] = useWindowDrag(menuOpen);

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
      <GhostHeader
        dot={dot}
        modeMeta={modeMeta}
        badge={badge}
        badgeColor={badgeColor}
        prefs={prefs}
        update={update}
        view={view}
        density={density}
        motion={motion}
        burst={burst}
        gaugePulse={gaugePulse}
        quickOpen={quickOpen}
        onQuickToggle={() => {
          setMenuOpen(false);
          setQuickOpen(!quickOpen);
        }}
      />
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
      {toast ? toastView(toast) : null}
      {healthRows ? ghostHealthView(healthRows, handoff.healthCopied, density.labelSize, handoff.closeHealth) : null}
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
