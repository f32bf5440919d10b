// The view area: one of the seventeen views by id. Eight views load on first
// use; a view that is not built yet says so in a plain panel.
import { lazy, Suspense } from "preact/compat";
import { NotBuiltPanel } from "../not-built";
import { VIEWS } from "./nav";
import type { ComponentChildren } from "preact";

export const lazyViews = {
  billing: lazy(() => import("../views/BillingSummary")),
  limits: lazy(() => import("../views/LimitsDashboard")),
  alerts_center: lazy(() => import("../views/AlertsPage")),
  analysis: lazy(() => import("../views/EvaluateHub")),
  assistant: lazy(() => import("../views/VexaAssistantPage")),
  token_intelligence: lazy(() => import("../views/TokenIntelligence")),
  projects: lazy(() => import("../views/ProjectNexus")),
  give_to_agent: lazy(() => import("../views/GiveToAgent")),
};

const LOADING = <div class="glass-panel view-loading">LOADING VIEW</div>;

function labelOf(id: string): string {
  return VIEWS.find((v) => v.id === id)?.label ?? id;
}

export interface ViewSwitchProps {
  view: string;
  appMode: string;
  control: ComponentChildren;
}

export function ViewSwitch({ view, appMode, control }: ViewSwitchProps) {
  const Lazy = (lazyViews as Record<string, (typeof lazyViews)["billing"]>)[view];
  if (Lazy) {
    return (
      <Suspense fallback={LOADING}>
        <Lazy />
      </Suspense>
    );
  }
  switch (view) {
    case "burn": {
      const Token = lazyViews.token_intelligence;
      return (
        <>
          <NotBuiltPanel title="Burn Rate" />
          <Suspense fallback={LOADING}>
            <Token />
          </Suspense>
        </>
      );
    }
    case "alerts": {
      const heading = appMode === "showcase" ? "SHOWCASE" : appMode === "sandbox" ? "SANDBOX" : "LIVE";
      return (
        <>
          <h2 class="view-heading">{`${heading} TERMINAL & SYSTEM FEED`}</h2>
          <NotBuiltPanel title="Terminal" />
        </>
      );
    }
    case "control":
      return <>{control}</>;
    case "mission_guide":
      return (
        <div class="mission-guide-shell">
          <NotBuiltPanel title={labelOf(view)} />
        </div>
      );
    default:
      return VIEWS.some((v) => v.id === view) ? <NotBuiltPanel title={labelOf(view)} /> : <div class="glass-panel">Unknown View</div>;
  }
}
