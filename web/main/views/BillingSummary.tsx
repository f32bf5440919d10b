import { NotBuiltPanel } from "../shared";
import { useCockpitProjectScope } from "../../cockpit/project-scope/index";

export default function BillingSummary() {
  const { scope } = useCockpitProjectScope();
  return (
    <div data-scope={scope.mode}>
      <NotBuiltPanel title="Billing" />
    </div>
  );
}
