import { NotBuiltPanel } from "../shared";

export default function AlertsPage() {
  return <NotBuiltPanel title="Alerts" />;
}
