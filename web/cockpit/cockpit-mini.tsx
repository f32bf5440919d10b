import { useEffect, useMemo } from "preact/hooks";
import {
  hideMiniCockpit,
  installDragRegion,
  isDesktopShell,
  mountPage,
  toggleDetachedCockpit,
  toggleHaloCockpit,
  useAppMode,
} from "../runtime/useCockpitMode";
import { projectScopeBadge, useCockpitDisplayPrefs, useCockpitProjectScope } from "./project-scope/index";
import { useCockpitProjectInventory } from "../runtime/project-inventory/index";
import { useVexaCockpitState } from "../runtime/live-state/index";
import { SURFACE_RULES, cellValues, globalSpendDisplay, projectSurfaceCells, scopeChip, spendIdentities } from "./surface/index";
import { budgetAlertBanner, costNote } from "./shared/index";
import { SurfaceErrorBoundary } from "../ghost/surface-state/index";
import { MiniBar } from "./mini/MiniBar";
import { defaultFormWidth, miniLanes, policyChip, policyStatusById, spendTone } from "./mini/mini-bar";
import { useMiniWidth } from "./mini/useMiniWidth";

// Mini cockpit bar: one line of spend, model, metrics and policy, sized to
// its content. Until the demo engine feeds it, the demo modes show no data
// rather than anything that could pass for live.
const demoSnapshot = (): Record<string, unknown> | null => null;

function MiniPage() {
  const { appMode, modeMeta } = useAppMode();
  const live = appMode === "live";
  const state = useVexaCockpitState({ enabled: live });
  const inventory = useCockpitProjectInventory({ appMode });
  const { prefs } = useCockpitDisplayPrefs();
  const snapshot: Record<string, unknown> | null = live ? (state as unknown as Record<string, unknown>) : demoSnapshot();
  const projects = live ? state.projects : (snapshot?.projects ?? inventory);
  const { projectScope } = useCockpitProjectScope(appMode, projects);

  useEffect(() => installDragRegion(), []);

  const view = useMemo(() => {
    const total = typeof snapshot?.totalSpend === "number" ? snapshot.totalSpend : null;
    const globalSpend = globalSpendDisplay(total, projectScope);
    const identities = spendIdentities(snapshot, projectScope, globalSpend);
    const projection = projectSurfaceCells("mini", prefs, SURFACE_RULES, {
      visualFormId: "default",
      spendValuesById: identities.values,
      spendIdentitiesById: identities.identities,
      policyStatusById: policyStatusById(snapshot),
    });
    const showsProjectCell = projection.rendered.some((c) => c.id === "ProjectSpend" || c.id === "ProjectCount");
    const badge = projectScopeBadge(projectScope, showsProjectCell);
    const chipText = scopeChip(projectScope, { globalIsEverything: globalSpend.includesProjectTotals });
    const values = cellValues(projection.rendered, snapshot, {
      liveTelemetry: live,
      modeLabel: modeMeta.label,
      modeAccent: modeMeta.accent,
      spendTone: spendTone(snapshot, live, modeMeta.accent),
      syncError: live ? state.syncError : null,
      stale: live && state.lastSyncMs > 0 && Date.now() - state.lastSyncMs > 10_000,
      scopeView: projectScope,
      prefs,
      globalSpend: globalSpend.value,
    }).map((cell) =>
      // The Spend cell shows the global display's figure when the scope is global.
      cell.id === "Spend" && (chipText.kind === "global" || chipText.kind === "vexa_total")
        ? { ...cell, title: globalSpend.value === null ? costNote(false) : globalSpend.title }
        : cell,
    );
    const lanes = miniLanes(values, projectScope.isAllProjects);
    const chip = policyChip(snapshot);
    const banner = live && snapshot?.budgetEnforcementEnabled === true
      ? budgetAlertBanner(appMode, state.currentBudgetAlert, state.killSwitchActive, state.notificationSummary)
      : live && state.killSwitchActive
        ? budgetAlertBanner(appMode, null, true, state.notificationSummary)
        : null;
    const width = defaultFormWidth({
      scopeText: chipText.visible,
      modelShown: lanes.models.length > 0,
      spendLanes: lanes.spend.length,
      metricLanes: lanes.metrics.length,
      alertBanner: banner !== null,
      policyChip: chip !== null,
    });
    return { lanes, chip, banner, chipText, badge, width };
  }, [JSON.stringify(snapshot), projectScope, prefs, appMode]);

  useMiniWidth(view.width);

  return (
    <div data-mini-page="true" data-app-mode={appMode} data-wanted-width={view.width} style={{ width: "100%", height: "100%" }}>
      <MiniBar
        modeMeta={modeMeta}
        live={live}
        scope={view.chipText}
        scopeColour={view.badge.active ? view.badge.color : null}
        lanes={view.lanes}
        banner={view.banner}
        chip={view.chip}
        onHalo={() => {
          if (isDesktopShell()) toggleHaloCockpit().catch((error) => console.error("HALO toggle failed:", error));
        }}
        onFull={() => {
          if (isDesktopShell()) toggleDetachedCockpit().catch((error) => console.error("Full cockpit toggle failed:", error));
        }}
        onHide={() => {
          if (!isDesktopShell()) {
            window.close();
            return;
          }
          hideMiniCockpit().catch((error) => console.error("Mini cockpit hide failed:", error));
        }}
      />
    </div>
  );
}

(window as unknown as Record<string, unknown>).__VEXA_SURFACE_BOOTED__ = true;
mountPage(
  "mini-root",
  <SurfaceErrorBoundary heading="MINI ERROR">
    <MiniPage />
  </SurfaceErrorBoundary>,
);
