// The chips of the Control Center's Alerts card: the resident background
// loop, the live-proof and channel rungs of the delivery truth ladder, and
// the delivery summary's truth label, each only as far as it is known.
import type { ProofLane } from "../../alerts/proof-lanes";

export interface AlertsCardChip {
  label: string;
  color: string;
}

export interface AlertsCardInput {
  desktopShell: boolean;
  backgroundMonitoring: boolean;
  lanes: readonly ProofLane[];
  truthLabel: string;
}

const BACKGROUND_ON = "#67E8F9";
const MUTED = "#94A3B8";

function laneChip(lanes: readonly ProofLane[], key: ProofLane["key"], prefix: string): AlertsCardChip | null {
  const lane = lanes.find((l) => l.key === key);
  return lane ? { label: `${prefix} · ${lane.label}`, color: lane.tone } : null;
}

export function alertsCardChips(input: AlertsCardInput): AlertsCardChip[] {
  const background: AlertsCardChip = !input.desktopShell
    ? { label: "BACKGROUND N/A", color: MUTED }
    : input.backgroundMonitoring
      ? { label: "BACKGROUND ON", color: BACKGROUND_ON }
      : { label: "BACKGROUND OFF", color: MUTED };
  const chips = [
    background,
    laneChip(input.lanes, "live_spend_warning", "LIVE PROOF"),
    laneChip(input.lanes, "provider_delivery", "CHANNELS"),
    input.truthLabel ? { label: input.truthLabel, color: MUTED } : null,
  ];
  return chips.filter((c): c is AlertsCardChip => c !== null);
}
