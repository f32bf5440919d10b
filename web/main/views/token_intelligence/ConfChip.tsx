// A forecast's confidence tier and score as a chip coloured by tier, with
// what the tier means on hover; nothing without a forecast.
import type { SourceEstimate } from "./runway-local";
import { confidenceTooltip } from "./runway-texts";

const tierColor = (t: string | undefined) => (t === "HIGH" ? "#22C55E" : t === "MEDIUM" ? "#F59E0B" : "#EF4444");

export function ConfChip({ e }: { e: SourceEstimate | null }) {
  if (!e) return null;
  const { tier, score } = e.confidence;
  return <span class="ti-chip" style={{ color: tierColor(tier) }} title={confidenceTooltip(tier, score)}>{`CONF ${tier} · ${score}`}</span>;
}
