// Moving between views: the view shown (the assistant context publisher also
// stores it, so a reload returns to it), the selections one view hands the
// next (dropped soon after leaving that view), the last view before the
// assistant, and the way to the Zodovira plans from the top bar.
import { useCallback, useEffect, useState } from "preact/hooks";
import { initialView } from "../core/nav";
import type { DashboardSelection, ViewSelection } from "../core/view-inputs";
import { useAssistantContextPublisher } from "./assistant-context";
import { useExpiringSelection } from "./expiring-selection";

export function useNavigation(appMode: string, dashboard: DashboardSelection): [view: string, selection: ViewSelection, openFrontierPlans: () => void] {
  const [view, setView] = useState(initialView);
  // navigate and takeFrontierPlansRequest are one function each for the page's
  // life, so the memoised parts that take them sit out redraws.
  const navigate = useCallback((id: string) => setView(id), []);
  const [analysisPreselect, setAnalysisPreselect] = useExpiringSelection<string>(view, "analysis");
  const [burnHighlight, setBurnHighlight] = useExpiringSelection<string>(view, "burn");
  const lastNonAssistantView = useAssistantContextPublisher(view, appMode);

  // Billing opens the plans itself; elsewhere the request waits for the
  // dashboard, which takes it once its hero block is in place however long
  // its first frame takes. A request the dashboard never took (the user
  // moved on first) is dropped with the view.
  const [frontierPlansRequested, setFrontierPlansRequested] = useState(false);
  useEffect(() => {
    if (view !== "dashboard") setFrontierPlansRequested(false);
  }, [view]);
  const takeFrontierPlansRequest = useCallback(() => setFrontierPlansRequested(false), []);
  const openFrontierPlans = () => {
    if (appMode === "showcase") return;
    if (view === "billing") {
      window.dispatchEvent(new Event("open-frontier-plans"));
      return;
    }
    navigate("dashboard");
    setFrontierPlansRequested(true);
  };

  const selection: ViewSelection = {
    navigate,
    lastNonAssistantView,
    dashboard,
    analysisPreselect,
    setAnalysisPreselect,
    burnHighlight,
    setBurnHighlight,
    frontierPlansRequested,
    takeFrontierPlansRequest,
  };
  return [view, selection, openFrontierPlans];
}
