import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { mountScoped } from "../../cockpit/project-scope/index";

export const viewDependencies = [mountPage, mountScoped];
export default function BillingSummary() {
  return <NotBuiltPanel title="BillingSummary" />;
}
