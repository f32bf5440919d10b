// Moving between views: the view shown (the assistant context publisher also
// stores it, so a reload returns to it), the selections one view hands the
// next (dropped soon after leaving that view), the last view before the
// assistant, and the way to the Zodovira plans from the top bar.
import { useState } from "preact/hooks";
import { initialView } from "../core/nav";
import type { DashboardSelection, ViewSelection } from "../core/view-inputs";
import { useAssistantContextPublisher } from "./assistant-context";
import { useExpiringSelection } from "./expiring-selection";

export function useNavigation(appMode: string, dashboard: DashboardSelection): [view: string, selection: ViewSelection, openFrontierPlans: () => void] {
  const [view, setView] = useState(initialView);
  const navigate = (id: string) => setView(id);
  const [analysisPreselect, setAnalysisPreselect] = useExpiringSelection<string>(view, "analysis");
  const [burnHighlight, setBurnHighlight] = useExpiringSelection<string>(view, "burn");
  const lastNonAssistantView = useAssistantContextPublisher(view, appMode);

  // Billing opens the plans itself; elsewhere the dashboard does, once shown.
  const openFrontierPlans = () => {
    if (appMode === "showcase") return;
    if (view === "billing") {
      window.dispatchEvent(new Event("open-frontier-plans"));
      return;
    }
    const delay = view === "dashboard" ? 0 : 60;
    if (view !== "dashboard") navigate("dashboard");
    window.setTimeout(() => window.dispatchEvent(new Event("open-frontier-plans")), delay);
  };

  return [view, { navigate, lastNonAssistantView, dashboard, analysisPreselect, setAnalysisPreselect, burnHighlight, setBurnHighlight }, openFrontierPlans];
}
