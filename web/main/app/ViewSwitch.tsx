// The view area: one of the seventeen views by id. Eight views load on first
// use; a view that is not built yet says so in a plain panel.
import { lazy, Suspense } from "preact/compat";
import type { ComponentChildren, ComponentType } from "preact";
import { NotBuiltPanel } from "../core/not-built";
import { VIEW_TABLE, VIEWS } from "../core/views";
import type { ViewSettingsWriter, ViewSlices } from "../core/view-inputs";
import { DashboardView } from "../views/dashboard/index";
import { FlightRulesView } from "../views/flight_rules/index";
import { MissionGuide } from "../views/mission_guide/index";
import { ModelsView } from "../views/models/index";
import { SignalIntelligenceView } from "../views/threat/index";
import { BurnRateView } from "../views/burn/index";
import { TerminalView } from "../views/alerts/index";
import { SessionReplayView } from "../views/replay/index";

type LazyView = ComponentType<ViewSlices>;

// One lazy component per view the table gives a loader, made once.
const lazyViews: Record<string, LazyView> = Object.fromEntries(VIEW_TABLE.flatMap((v) => (v.load ? [[v.id, lazy(v.load)]] : [])));

const LOADING = <div class="glass-panel view-loading">LOADING VIEW</div>;

// Live saves through the limit settings; the sandbox keeps its own settings
// record in the service; the showcase is a fixed demonstration.
function flightRulesSaver(appMode: string, writer: ViewSettingsWriter): ((patch: unknown) => Promise<unknown>) | null {
  if (appMode === "live") return writer.saveLimitSettings;
  if (appMode === "sandbox") return writer.sandbox.saveSandboxSettings;
  return null;
}

export interface ViewSwitchProps {
  view: string;
  appMode: string;
  control: ComponentChildren;
  providers?: ComponentChildren;
  // Every slice the root holds; each view's props name the ones it reads.
  slices: ViewSlices;
}

export function ViewSwitch({ view, appMode, control, providers, slices }: ViewSwitchProps) {
  const { data, writer, selection } = slices;
  const Lazy = lazyViews[view];
  if (Lazy) {
    return (
      <Suspense fallback={LOADING}>
        <Lazy {...slices} />
      </Suspense>
    );
  }
  switch (view) {
    case "dashboard":
      return <DashboardView {...slices} />;
    case "burn": {
      const Token = lazyViews.token_intelligence;
      return (
        <BurnRateView
          {...slices}
          tokenSlot={
            <Suspense fallback={LOADING}>
              <Token {...slices} />
            </Suspense>
          }
        />
      );
    }
    case "alerts":
      return <TerminalView appMode={appMode} demoActivity={data.demoActivity} />;
    case "replay":
      return <SessionReplayView appMode={appMode} demoActivity={data.demoActivity} />;
    case "flight_rules":
      return (
        <FlightRulesView
          appMode={appMode}
          settings={writer.settings}
          flightRulesStatus={data.flightRulesStatus}
          onSaveLimitSettings={flightRulesSaver(appMode, writer)}
          onNavigateToLimits={() => selection.navigate("limits")}
        />
      );
    case "models":
      return <ModelsView appMode={appMode} />;
    case "threat":
      return <SignalIntelligenceView appMode={appMode} burnData={data.burn} usageData={data.records.stats} />;
    case "control":
      return <>{control}</>;
    case "providers":
      return <>{providers}</>;
    case "mission_guide":
      return <MissionGuide />;
    default: {
      const entry = VIEWS.find((v) => v.id === view);
      return entry ? <NotBuiltPanel title={entry.label} /> : <div class="glass-panel">Unknown View</div>;
    }
  }
}
