// Everything the mini bar draws, for the form the display preferences pick:
// the data source by app mode, the projected cells and their values, the
// hero, the policy chip and banner, the form's own pieces and its width.
import { finiteOrNull, type JsonObject as Json, objectOrNull } from "../../runtime/json";
import { useMemo } from "preact/hooks";
import { useAppMode } from "../../runtime/index";
import { useCockpitProjectInventory } from "../../modules/useCockpitProjectInventory/index";
import { useVexaCockpitState } from "../../modules/useVexaCockpitState/index";
import { projectScopeBadge, useCockpitDisplayPrefs, useCockpitProjectScope } from "../../modules/useCockpitProjectScope/index";
import {
  SURFACE_RULES,
  cellValues,
  globalSpendDisplay,
  miniShellDescriptor,
  miniShellShadowLayers,
  projectSurfaceCells,
  resolveVisualForm,
  scopeChip,
  signalState,
  spendIdentities,
  type MiniShellDescriptor,
  type SignalDriver,
  type ScopeChip,
  type VisualFormId,
} from "../../modules/cockpit-surface-capabilities/index";
import { budgetAlertBanner, costNote, type BudgetAlertBanner } from "../../modules/useCockpitProjectScope/index";
import { modelPresentation } from "../../modules/useCockpitProjectScope/index";
import { useDemoCockpitSnapshot } from "../../modules/useCockpitProjectScope/index";
import { buildContextGaugeReading, type ContextGaugeReading } from "../../modules/ghost-surface-state/index";
import {
  defaultFormWidth,
  enforcedAlertLevel,
  miniDemoSnapshot,
  miniLanes,
  miniSyncAge,
  policyChip,
  policyStatusById,
  spendTone,
  type MiniLanes,
} from "./mini-bar";
import {
  apertureDial,
  apertureLanes,
  apertureWidth,
  contextLine,
  horizonBudgetGauge,
  horizonContextGauge,
  horizonWidth,
  intrinsicHeroMetric,
  miniHero,
  prismMetrics,
  prismRail,
  prismLayout,
  railMode,
  utilityLane,
  vectorWidth,
  type PulseRail,
  type RailMode,
} from "./mini-forms";
import type { FormView } from "./MiniForms";

export interface MiniView {
  appMode: string;
  form: VisualFormId;
  shell: MiniShellDescriptor;
  shellShadow: string;
  formView: FormView;
  lanes: MiniLanes;
  chipText: ScopeChip;
  scopeColour: string | null;
  banner: BudgetAlertBanner | null;
  rail: PulseRail;
  railMode: RailMode;
  width: number;
  driver: SignalDriver;
  pingLight: boolean;
}

// Live context evidence, or null when neither a monitored page nor a
// pressure signal exists.
function contextReading(live: boolean, snapshot: Json | null): ContextGaugeReading | null {
  if (!live || !snapshot) return null;
  const gauge = objectOrNull(snapshot.contextGauge);
  const pressure = objectOrNull(snapshot.frontierContextPressure);
  if (!objectOrNull(gauge?.monitored_page) && !pressure) return null;
  return buildContextGaugeReading({ pressure, tracking: gauge });
}

export function useMiniView(): MiniView {
  const { appMode, modeMeta } = useAppMode();
  const live = appMode === "live";
  const state = useVexaCockpitState({ enabled: live });
  const inventory = useCockpitProjectInventory({ appMode });
  const demo = useDemoCockpitSnapshot(appMode, inventory);
  const { prefs } = useCockpitDisplayPrefs();
  const demoSnapshot = useMemo(() => (demo ? miniDemoSnapshot(demo, Date.now()) : null), [demo]);
  const snapshot: Json | null = live ? (state as unknown as Json) : demoSnapshot;
  const projects = live ? state.projects : ((demoSnapshot?.projects as Json | undefined) ?? inventory);
  const { projectScope } = useCockpitProjectScope(appMode, projects);

  return useMemo(() => {
    const form = resolveVisualForm("mini", prefs);
    const total = finiteOrNull(snapshot?.totalSpend);
    const globalSpend = globalSpendDisplay(total, projectScope);
    const identities = spendIdentities(snapshot, projectScope, globalSpend);
    const intrinsic = form === "horizon" || form === "prism" ? [intrinsicHeroMetric(projectScope)] : [];
    const projection = projectSurfaceCells("mini", prefs, SURFACE_RULES, {
      visualFormId: form,
      spendValuesById: identities.values,
      spendIdentitiesById: identities.identities,
      policyStatusById: policyStatusById(snapshot),
      intrinsicMetricIds: intrinsic,
    });
    const showsProjectCell = projection.rendered.some((c) => c.id === "ProjectSpend" || c.id === "ProjectCount");
    const badge = projectScopeBadge(projectScope, showsProjectCell);
    const chipText = scopeChip(projectScope, { globalIsEverything: globalSpend.includesProjectTotals });
    const tone = spendTone(snapshot, live, modeMeta.accent);
    const lastSyncMs = finiteOrNull(snapshot?.lastSyncMs) ?? 0;
    const values = cellValues(projection.rendered, snapshot, {
      liveTelemetry: live,
      modeLabel: modeMeta.label,
      modeAccent: modeMeta.accent,
      spendTone: tone,
      syncError: live ? state.syncError : null,
      stale: live && lastSyncMs > 0 && Date.now() - lastSyncMs > 10_000,
      syncAgeText: miniSyncAge(lastSyncMs, Date.now()),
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
    const alertLevel = enforcedAlertLevel(snapshot);
    const banner =
      live && snapshot?.budgetEnforcementEnabled === true
        ? budgetAlertBanner(appMode, state.currentBudgetAlert, state.killSwitchActive, state.notificationSummary)
        : live && state.killSwitchActive
          ? budgetAlertBanner(appMode, null, true, state.notificationSummary)
          : null;
    const hero = miniHero({ view: projectScope, badgeActive: badge.active, chip: chipText, global: globalSpend, totalSpend: total, spendTone: tone });
    const signal = signalState({
      appMode,
      live,
      currentModel: (snapshot?.currentModel as never) ?? null,
      apiModel: (snapshot?.apiActiveModel as never) ?? null,
      frontierModel: (snapshot?.frontierActiveModel as never) ?? null,
      frontierStatusLabel: (objectOrNull(snapshot?.frontierStatus)?.label as string | undefined) ?? null,
      budgetAlert: alertLevel ? { level: alertLevel } : null,
      killSwitchActive: snapshot?.killSwitchActive === true,
      defconLevel: snapshot?.defconLevel,
      notificationSummary: live ? state.notificationSummary : null,
      switches: prefs,
    });
    // An idle driver has nothing to say; the status falls back to "STEADY".
    const driverShown = signal.driver.visible && signal.driver.state !== "idle" && prefs.enablePingLight !== false;
    const reading = contextReading(live, snapshot);
    const nonModel = [...lanes.spend, ...lanes.metrics];
    const aperture = { ...apertureLanes(nonModel), dial: apertureDial(!live, reading) };
    const laneMetrics = form === "horizon" ? prismMetrics(nonModel, hero).slice(0, 3) : prismMetrics(nonModel, hero);
    const models = lanes.models.slice(0, 2);
    const prism = prismLayout({
      heroValue: hero.value,
      compact: hero.compact,
      scopeLabel: hero.scopeLabel,
      metrics: laneMetrics.map((m) => ({ label: m.label, value: m.value, badge: m.badge !== undefined })),
      modelLabels: models.map((m) => modelPresentation(m.value).compactWidthLabel),
      policyLabel: chip?.label ?? null,
    });
    const formView: FormView = {
      modeMeta,
      live,
      hero,
      scope: { label: chipText.label, value: chipText.value },
      models,
      metrics: laneMetrics,
      chip,
      statusLine: badge.active ? badge.value : driverShown ? signal.driver.label : "STEADY",
      driverTone: driverShown ? signal.driver.palette.accent : null,
      aperture,
      vector: {
        utility: utilityLane({
          killSwitchActive: snapshot?.killSwitchActive === true,
          alertLevel,
          badgeActive: badge.active,
          view: projectScope,
          totalRequests: finiteOrNull(snapshot?.totalRequests),
          live,
          modeLabel: modeMeta.label,
        }),
        context: contextLine({
          latestCallCost: finiteOrNull(snapshot?.latestCallCost),
          models: lanes.models,
          demo: !live,
          view: projectScope,
          latestProjectName: typeof snapshot?.latestProjectName === "string" ? snapshot.latestProjectName : null,
          projectCount: projectScope.allProjectsCount,
        }),
      },
      prism,
      horizon: {
        budget: horizonBudgetGauge({
          live,
          enforcement: snapshot?.budgetEnforcementEnabled === true,
          limit: finiteOrNull(snapshot?.budgetLimit),
          monthSpend: finiteOrNull(snapshot?.budgetSpend),
          monthSpendPartial: snapshot?.budgetSpendPartial === true,
          alertLevel,
          spendTone: snapshot ? tone : null,
        }),
        context: horizonContextGauge(!live, modeMeta.accent, reading),
      },
    };
    const mode = railMode(prefs, form);
    const rail = prismRail({ policyLabel: chip?.label ?? null, policyTone: chip?.tone, hero, metrics: laneMetrics, modeLabel: modeMeta.label, live });
    const width = formWidth(form, formView, { chipText, lanes, banner: banner !== null });
    const shell = miniShellDescriptor(prefs, form);
    return {
      appMode,
      form,
      shell,
      shellShadow: miniShellShadowLayers(shell).join(", "),
      formView,
      lanes,
      chipText,
      scopeColour: badge.active ? badge.color : null,
      banner,
      rail,
      railMode: mode,
      width,
      driver: signal.driver,
      pingLight: prefs.enablePingLight !== false,
    };
  }, [JSON.stringify(snapshot), projectScope, prefs, appMode, modeMeta]);
}

function formWidth(form: VisualFormId, v: FormView, d: { chipText: ScopeChip; lanes: MiniLanes; banner: boolean }): number {
  switch (form) {
    case "aperture":
      return apertureWidth({
        modelShown: v.models.length > 0,
        activityLane: v.aperture.second !== null,
        policyChip: v.chip !== null,
        scopeLabel: v.hero.scopeLabel,
        heroValue: v.hero.value,
        financialValue: v.aperture.hero?.cell.value ?? "",
        contextState: v.aperture.dial.state,
      });
    case "vector":
      return vectorWidth(v.hero.value);
    case "horizon":
      return horizonWidth({ readouts: v.metrics.length, modelShown: v.models.length > 0, policyChip: v.chip !== null });
    case "prism":
      return v.prism.total;
    default:
      return defaultFormWidth({
        scopeText: d.chipText.visible,
        modelShown: d.lanes.models.length > 0,
        spendLanes: d.lanes.spend.length,
        metricLanes: d.lanes.metrics.length,
        alertBanner: d.banner,
        policyChip: v.chip !== null,
      });
  }
}
