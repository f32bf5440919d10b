import { StrictMode } from "preact/compat";
import { mountPage } from "../runtime/index";
// Before this entry's other own modules: the gate's first question is then on
// its way while they are evaluated.
import { firstPinStatus } from "./security/page-start-pin-status";
import { renderAfterFirstAnswer } from "./security/first-pin-status";
import { useAssistantProjectScope } from "../modules/assistant-project-scope/index";
import { useCockpitProjectScope } from "../modules/useCockpitProjectScope/index";
import { useAgentTrackerKinds } from "../modules/agent-tracker-strip/index";
import { useCockpitSurfaceCapabilities } from "../modules/cockpit-surface-capabilities/index";
import { useGhostSurfaceState } from "../modules/ghost-surface-state/index";
import { takeDoctorSnapshot } from "../modules/vexa-doctor-snapshot/index";
import { MainWindowEntry } from "./app/MainWindowEntry";

// The views' shared code lives in this entry's module.
export * from "./shared";

// The shared modules the main window's views read. The views that use them
// are not built yet; holding them here keeps them loaded with the page, as
// those views will need them, without rendering anything.
function SharedModules() {
  useAssistantProjectScope();
  useCockpitProjectScope();
  useAgentTrackerKinds();
  useCockpitSurfaceCapabilities("main");
  useGhostSurfaceState();
  takeDoctorSnapshot(new Date());
  return null;
}

renderAfterFirstAnswer(firstPinStatus, () =>
  mountPage(
    "root",
    <StrictMode>
      <SharedModules />
      <MainWindowEntry firstPinStatus={firstPinStatus} />
    </StrictMode>,
  ),
);
