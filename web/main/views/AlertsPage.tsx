import { NotBuiltPanel } from "../main";

export default function AlertsPage() {
  return <NotBuiltPanel title="Alerts" />;
}
