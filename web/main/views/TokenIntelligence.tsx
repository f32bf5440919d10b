import { NotBuiltPanel } from "../main";
import { mountPage } from "../../runtime/useCockpitMode";
import { mountScoped } from "../../cockpit/project-scope/index";

export const viewDependencies = [mountPage, mountScoped];
export default function TokenIntelligence() {
  return <NotBuiltPanel title="TokenIntelligence" />;
}
