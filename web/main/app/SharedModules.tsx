// Shared modules the main window's views read, held by the page's root so
// they load with the page, without rendering anything. Nothing here keeps a project scope of its own: each
// such hook reloads the shell's copy every 1.2 s while the window shows, and
// the window's root already keeps the one its views read.
import { useAgentTrackerKinds } from "../../modules/agent-tracker-strip/index";
import { useAssistantProjectScope } from "../../modules/assistant-project-scope/index";
import { takeDoctorSnapshot } from "../../modules/vexa-doctor-snapshot/index";

export function SharedModules() {
  useAssistantProjectScope();
  useAgentTrackerKinds();
  takeDoctorSnapshot(new Date());
  return null;
}
