// The constellation's words: the provider groups its halos and legend name,
// the status and source lines of its header and footer, and the detail line
// of the node under the pointer or locked by a click.
import type { ConstellationNode, NodeSource, Registry } from "./signal-model";

export interface ProviderGroup {
  provider: string;
  name: string;
  color: string;
  active: number;
  total: number;
}

// One group per provider, the most active first.
export function providerGroups(nodes: readonly ConstellationNode[], registry: Registry): ProviderGroup[] {
  return [...new Set(nodes.map((n) => n.provider))]
    .map((provider) => {
      const own = nodes.filter((n) => n.provider === provider);
      return {
        provider,
        name: registry[provider]?.name ?? provider,
        color: registry[provider]?.color ?? "#818CF8",
        active: own.filter((n) => n.tier !== "registered").length,
        total: own.length,
      };
    })
    .sort((a, b) => b.active - a.active || b.total - a.total);
}

export function constellationStatus(source: NodeSource, high: number): string {
  return source === "empty" ? "NO LIVE USAGE" : source === "simulated" ? "SIMULATED SCENE" : high > 0 ? `${high} HIGH SEV` : "NOMINAL";
}

export function constellationSourceLine(source: NodeSource, badgeLabel: string, nodes: number, active: number, registered: number): string {
  return source === "empty"
    ? "SOURCE: NO LIVE DATA"
    : source === "simulated"
      ? `SOURCE: ${badgeLabel}  ·  NODES: ${nodes}`
      : `SOURCE: ${badgeLabel}  ·  ACTIVE: ${active}  ·  REGISTERED: ${registered}`;
}

export function nodeDetail(shown: ConstellationNode, badgeLabel: string, lockedShown: boolean, registry: Registry): string {
  return `${shown.name} · ${shown.tier === "registered" ? "REGISTERED" : shown.tier === "mock" ? "SIMULATED" : badgeLabel}${lockedShown ? " · LOCKED" : ""} · ${registry[shown.provider]?.name ?? shown.provider}${
    shown.tier === "registered"
      ? " · known provider model · no observed usage yet"
      : ` · ${shown.requests} req · ${(shown.tokens / 1000).toFixed(1)}k tok${shown.cost > 0 ? ` · $${shown.cost.toFixed(2)}` : ""}${shown.tier === "mock" ? " · simulated values" : shown.severity > 0.6 ? ` · SEV ${Math.round(shown.severity * 100)}%` : ""}`
  }`;
}
