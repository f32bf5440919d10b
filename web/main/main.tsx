import { lazy, Suspense } from "preact/compat";
import { mountPage } from "../runtime/useCockpitMode";
import { useAssistantProjectScope } from "../assistant/project-scope/index";
import { useCockpitProjectScope } from "../cockpit/project-scope/index";
import { useAgentTrackerKinds } from "../cockpit/agent-tracker/index";
import { useCockpitSurfaceCapabilities } from "../cockpit/surface/index";
import { useGhostSurfaceState } from "../ghost/surface-state/index";
import { takeDoctorSnapshot } from "../ghost/doctor/index";
import { NotBuiltPanel } from "./not-built";

export { NotBuiltPanel };

// The eight views that load on first use.
export const lazyViews = {
  billing: lazy(() => import("./views/BillingSummary")),
  limits: lazy(() => import("./views/LimitsDashboard")),
  alerts_center: lazy(() => import("./views/AlertsPage")),
  analysis: lazy(() => import("./views/EvaluateHub")),
  assistant: lazy(() => import("./views/VexaAssistantPage")),
  token_intelligence: lazy(() => import("./views/TokenIntelligence")),
  projects: lazy(() => import("./views/ProjectNexus")),
  give_to_agent: lazy(() => import("./views/GiveToAgent")),
};

// Main window (stub until the shell and navigation land).
function MainPage() {
  const project = useAssistantProjectScope();
  const { scope } = useCockpitProjectScope();
  const kinds = useAgentTrackerKinds();
  const caps = useCockpitSurfaceCapabilities("main");
  const ghost = useGhostSurfaceState();
  const doctor = takeDoctorSnapshot(new Date());
  return (
    <Suspense fallback={<div>LOADING VIEW</div>}>
      <div data-project={project ?? ""} data-scope={scope.mode} data-kinds={kinds.length} data-surface={caps.surface} data-ghost={ghost.projectName ?? ""} data-doctor={doctor.scope.mode}>
        <NotBuiltPanel title="Vexa-Monitor Dashboard" />
      </div>
    </Suspense>
  );
}

mountPage("root", <MainPage />);
