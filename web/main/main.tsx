import { lazy, Suspense } from "preact/compat";
import { mountPage } from "../runtime/useCockpitMode";
import { assistantScopeKey } from "../assistant/project-scope/index";
import { mountScoped } from "../cockpit/project-scope/index";
import { agentTrackerKinds } from "../cockpit/agent-tracker/index";
import { surfaceMount } from "../cockpit/surface/index";
import { ghostSurfaceMount } from "../ghost/surface-state/index";
import { doctorMount } from "../ghost/doctor/index";
import { NotBuiltPanel } from "./not-built";

export { NotBuiltPanel };

const views = {
  billing: lazy(() => import("./views/BillingSummary")),
  limits: lazy(() => import("./views/LimitsDashboard")),
  alerts_center: lazy(() => import("./views/AlertsPage")),
  analysis: lazy(() => import("./views/EvaluateHub")),
  assistant: lazy(() => import("./views/VexaAssistantPage")),
  token_intelligence: lazy(() => import("./views/TokenIntelligence")),
  projects: lazy(() => import("./views/ProjectNexus")),
  give_to_agent: lazy(() => import("./views/GiveToAgent")),
};

function MainPage() {
  return (
    <Suspense fallback={<div>LOADING VIEW</div>}>
      <NotBuiltPanel title="Vexa-Monitor Dashboard" />
    </Suspense>
  );
}

export const mainModules = [assistantScopeKey, mountScoped, agentTrackerKinds, surfaceMount, ghostSurfaceMount, doctorMount, views];
mountPage("root", <MainPage />);
