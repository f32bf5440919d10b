// The view area: one of the seventeen views by id. Eight views load on first
// use; a view that is not built yet says so in a plain panel.
import { lazy, Suspense } from "preact/compat";
import type { ComponentChildren, ComponentType } from "preact";
import { NotBuiltPanel } from "../core/not-built";
import { VIEW_TABLE, VIEWS } from "../core/views";
import type { MainViewInputs } from "../core/view-inputs";
import { DashboardView } from "../views/dashboard/index";
import { FlightRulesView } from "../views/flight_rules/index";
import { MissionGuide } from "../views/mission_guide/index";
import { ModelsView } from "../views/models/index";
import { SignalIntelligenceView } from "../views/threat/index";
import { BurnRateView } from "../views/burn/index";
import { TerminalView } from "../views/alerts/index";
import { SessionReplayView } from "../views/replay/index";

type LazyView = ComponentType<{ inputs: MainViewInputs }>;

// One lazy component per view the table gives a loader, made once.
const lazyViews: Record<string, LazyView> = Object.fromEntries(VIEW_TABLE.flatMap((v) => (v.load ? [[v.id, lazy(v.load)]] : [])));

const LOADING = <div class="glass-panel view-loading">LOADING VIEW</div>;

// Live saves through the limit settings; the sandbox keeps its own settings
// record in the service; the showcase is a fixed demonstration.
function flightRulesSaver(inputs: MainViewInputs): ((patch: unknown) => Promise<unknown>) | null {
  if (inputs.appMode === "live") return inputs.saveLimitSettings;
  if (inputs.appMode === "sandbox") return inputs.sandbox.saveSandboxSettings;
  return null;
}

export interface ViewSwitchProps {
  view: string;
  appMode: string;
  control: ComponentChildren;
  providers?: ComponentChildren;
  inputs: MainViewInputs;
}

export function ViewSwitch({ view, appMode, control, providers, inputs }: ViewSwitchProps) {
  const Lazy = lazyViews[view];
  if (Lazy) {
    return (
      <Suspense fallback={LOADING}>
        <Lazy inputs={inputs} />
      </Suspense>
    );
  }
  switch (view) {
    case "dashboard":
      return <DashboardView inputs={inputs} projects={inputs.projects} />;
    case "burn": {
      const Token = lazyViews.token_intelligence;
      return (
        <BurnRateView
          inputs={inputs}
          tokenSlot={
            <Suspense fallback={LOADING}>
              <Token inputs={inputs} />
            </Suspense>
          }
        />
      );
    }
    case "alerts":
      return <TerminalView appMode={appMode} demoActivity={inputs.demoActivity} />;
    case "replay":
      return <SessionReplayView appMode={appMode} demoActivity={inputs.demoActivity} />;
    case "flight_rules":
      return (
        <FlightRulesView
          appMode={appMode}
          settings={inputs.settings}
          flightRulesStatus={inputs.flightRulesStatus}
          onSaveLimitSettings={flightRulesSaver(inputs)}
          onNavigateToLimits={() => inputs.navigate("limits")}
        />
      );
    case "models":
      return <ModelsView appMode={appMode} />;
    case "threat":
      return <SignalIntelligenceView appMode={appMode} burnData={inputs.burn} usageData={inputs.records.stats} />;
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
