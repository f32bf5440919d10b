import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";

export const viewDependencies = [mountPage];
export default function AlertsPage() {
  return <NotBuiltPanel title="AlertsPage" />;
}
