import { useEffect, useMemo, useState } from "preact/hooks";
import { hideHaloCockpit, mountPage, startVisiblePolling, startWindowDrag, useAppMode } from "../runtime/index";
import { useCockpitDisplayPrefs, useCockpitProjectScope } from "../modules/useCockpitProjectScope/index";
import { buildDemoPayload } from "../modules/useCockpitProjectScope/index";
import { useVexaCockpitState, type VexaCockpitState } from "../modules/useVexaCockpitState/index";
import { SurfaceErrorBoundary } from "../modules/ghost-surface-state/index";
import { AgentTrackerStrip } from "../modules/AgentTrackerStrip/index";
import { HaloDial, HaloLoadingFace, type DialSlot } from "./halo/HaloDial";
import { HaloMenu } from "./halo/HaloMenu";
import { haloDemoInput, haloDemoRecord } from "./halo/halo-demo";
import { haloGaugeReading, shortLabelOf, type HaloInput } from "./halo/halo-readings";
import { useHaloPrefs } from "./halo/useHaloPrefs";
import { useDemoProjects } from "./halo/useDemoProjects";
import { useWindowLogicalSize } from "./halo/useWindowSize";
import type { ProjectScopeView } from "../modules/useCockpitProjectScope/index";

// HALO gauge overlay: up to three rings bound to the stored gauge options.

function liveInput(state: VexaCockpitState, scope: ProjectScopeView): HaloInput {
  return {
    live: true,
    isLive: state.isLive,
    syncError: state.syncError,
    lastSyncMs: state.lastSyncMs,
    budgetEnforcementEnabled: state.budgetEnforcementEnabled,
    budgetLimit: state.budgetLimit,
    budgetSpend: state.budgetSpend,
    budgetSpendPartial: state.budgetSpendPartial,
    defconLevel: state.defconLevel,
    projectSpend: scope.projectSpend,
    projectSpendAvailable: scope.projectSpendAvailable,
    contextGauge: state.contextGauge,
    frontierContextPressure: state.frontierContextPressure,
  };
}

// The demo modes redraw from a fresh demo payload every few seconds while the
// halo is shown, and at once when it is shown again.
const DEMO_REFRESH_MS = 5000;

function useDemoTick(active: boolean): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!active) return;
    return startVisiblePolling({ fetchData: () => setTick((t) => t + 1), pollMs: DEMO_REFRESH_MS, fetchAtStart: false });
  }, [active]);
  return tick;
}

function HaloPage() {
  const { appMode } = useAppMode();
  const live = appMode === "live";
  const state = useVexaCockpitState({ enabled: live });
  const { prefs: display, updatePref } = useCockpitDisplayPrefs();
  const demoTick = useDemoTick(!live);
  // Demo calls are attributed to the projects this mode's inventory holds.
  const inventory = useDemoProjects(appMode);
  const demo = useMemo(() => (live ? null : haloDemoRecord(buildDemoPayload(appMode, null, inventory))), [live, appMode, demoTick, inventory]);
  const { projectScope } = useCockpitProjectScope(appMode, live ? state.projects : (demo?.projects ?? {}));
  const { ready, selection, setCount, setOption } = useHaloPrefs();
  const [menuOpen, setMenuOpen] = useState(false);
  const [hovered, setHovered] = useState(false);
  const windowSize = useWindowLogicalSize(() => setMenuOpen(false));
  const size = Math.min(windowSize.width, windowSize.height);

  const input = live ? liveInput(state, projectScope) : haloDemoInput(demo!, projectScope.projectSpend, projectScope.projectSpendAvailable);
  const slots: DialSlot[] = useMemo(
    () =>
      selection.gauges.slice(0, selection.gaugeCount).map((slot) => ({
        reading: haloGaugeReading(slot.option, input),
        shortLabel: shortLabelOf(slot.option),
      })),
    [selection, JSON.stringify(input)],
  );

  // A press outside the open menu closes it.
  useEffect(() => {
    if (!menuOpen) return;
    // A right press toggles through the context menu event instead.
    const close = (event: MouseEvent) => {
      if (event.button !== 2) setMenuOpen(false);
    };
    document.addEventListener("mousedown", close);
    return () => document.removeEventListener("mousedown", close);
  }, [menuOpen]);

  const showTracker = display.showAgentTrackerHalo && live && size >= 110;
  return (
    <div
      data-halo-page="true"
      data-app-mode={appMode}
      style={{ position: "relative", width: "100%", height: "100%", display: "flex", flexDirection: "column", userSelect: "none" }}
    >
      <div
        data-halo-gauge="true"
        style={{ flex: "1 1 auto", minHeight: 0, cursor: "grab" }}
        onMouseEnter={() => setHovered(true)}
        onMouseLeave={() => setHovered(false)}
        onMouseDown={(event) => {
          if (event.button !== 0 || menuOpen) return;
          startWindowDrag().catch((error) => console.warn("HALO drag could not start:", error));
        }}
        onContextMenu={(event) => {
          event.preventDefault();
          event.stopPropagation();
          if (size >= 100) setMenuOpen((open) => !open);
        }}
      >
        {ready ? <HaloDial slots={slots} size={size} live={live} hovered={hovered} /> : <HaloLoadingFace />}
      </div>
      {showTracker ? <AgentTrackerStrip variant="halo" liveTelemetryEnabled={live} /> : null}
      {menuOpen && size >= 100 ? (
        <HaloMenu
          selection={selection}
          trackerOn={display.showAgentTrackerHalo}
          onCount={(count) => {
            setCount(count);
            setMenuOpen(false);
          }}
          onOption={(slot, option) => {
            setOption(slot, option);
            setMenuOpen(false);
          }}
          onToggleTracker={() => updatePref("showAgentTrackerHalo", !display.showAgentTrackerHalo)}
          onHide={() => {
            setMenuOpen(false);
            hideHaloCockpit().catch((error) => console.warn("HALO hide failed:", error));
          }}
        />
      ) : null}
    </div>
  );
}

(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
mountPage(
  "halo-root",
  <SurfaceErrorBoundary heading="HALO ERROR">
    <HaloPage />
  </SurfaceErrorBoundary>,
);
