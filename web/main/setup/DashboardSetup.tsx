// The Dashboard's checklist slot: builds the steps from the root's records and
// the agent usage, and shows the checklist only in Live once both have
// loaded, while a step is open and until the user hides it.
import { numericOr } from "../../runtime/json";
import type { AgentUsageHook } from "../../modules/agent-tracker-strip/index";
import { API_BASE } from "../../runtime/index";
import { useStoredChoice } from "../dashboard/useStored";
import { LiveSetupChecklist } from "./LiveSetupChecklist";
import { LIVE_SETUP_DISMISSED_KEY, liveSetupSteps, showLiveSetup } from "./setup-steps";
import { memo } from "preact/compat";

export interface DashboardSetupProps {
  appMode: string;
  backgroundStatus: unknown;
  totalRequests: unknown;
  budgetLimit: unknown;
  enforcement: boolean;
  liveStatsLoaded: boolean;
  // The main window's one agent-usage poll.
  agents: AgentUsageHook;
  navigate(view: string): void;
}

// Kept as the number 1, which local storage holds as the text "1".
const readDismissed = (stored: unknown): number => (stored === 1 ? 1 : 0);

// Memoised: the checklist shows no clock, so the root's timed redraws pass it by.
export const DashboardSetup = memo(function DashboardSetup(props: DashboardSetupProps) {
  const live = props.appMode === "live";
  const agents = props.agents;
  const [dismissedFlag, setDismissed] = useStoredChoice(LIVE_SETUP_DISMISSED_KEY, readDismissed);
  const steps = liveSetupSteps(
    props.backgroundStatus,
    live ? numericOr(props.totalRequests, 0) : 0,
    numericOr(props.budgetLimit, 0),
    props.enforcement,
    agents.usage,
    API_BASE,
  );
  const dismissed = dismissedFlag === 1;
  if (!showLiveSetup(props.appMode, steps, dismissed, props.liveStatsLoaded && agents.loaded)) return null;
  return <LiveSetupChecklist steps={steps} onNav={props.navigate} onDismiss={() => setDismissed(1)} />;
});
